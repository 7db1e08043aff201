#pragma once
// A scripted walk through the game's screens for people to look at, run by
// scripts/screenshots: with TOLVANE_TOUR set to a folder, main installs it, and at each
// step the program writes the presented frame as NN-screen.png and has the X server's
// picture of the screen taken as NN-screen-x.png, then gives the screen the input
// that leads to the next one. After the last step it closes the window. Not used
// otherwise: the program's normal path never reads it.

#include <string>

class GameApp;

// Takes over the application's idle wait to run the tour on the wall clock.
void InstallScreenTour(GameApp& app, const std::string& folder);
