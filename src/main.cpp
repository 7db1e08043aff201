// Entry point of Tolvane: makes the one application object, runs it, and ends
// with its exit code.

#include <cstdlib>

#include "game/screens/MyGameApp.h"
#include "game/screens/ScreenTour.h"
#include "shell/CommandLine.h"

int main(int argc, char** argv)
{
    auto* app = new MyGameApp();
    app->SetCommandLine(CommandLineTextFromArguments(argc, argv));
    // scripts/screenshots only: a scripted walk through the screens.
    if (const char* tour = std::getenv("TOLVANE_TOUR"))
        InstallScreenTour(*app, tour);
    app->Init();
    app->Start();
    const int code = app->GetExitCode();
    delete app;
    return code;
}
