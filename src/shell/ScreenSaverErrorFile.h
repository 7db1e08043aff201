#pragma once
// Where screensaver mode puts the texts of its error boxes, since a screen saver
// shows none: one line per text in "ScrError.txt" of the working folder, "text
// HH:MM:SS ticks". The first text of a run starts the file afresh, later ones are
// appended. The application keeps one of these for the run.

#include <string>

class ScreenSaverErrorFile {
public:
    explicit ScreenSaverErrorFile(std::string path = "ScrError.txt") : mPath(std::move(path)) {}

    // False when the file cannot be written.
    bool Write(const std::string& text);
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
    bool mWritten = false;
};
