#pragma once
// Runs the real application object headless: the offscreen SDL window, a manual
// clock that moves only while the loop waits, input pushed as native SDL events at
// chosen game times, and the presented frame read back. Every run has its own
// settings, data and runtime folders, and a program folder that tests may fill.
//
// Use: make the driver, then the application (after the driver, so that it runs on
// the manual clock), Init, schedule events with At, Run (= Start) until the window
// is closed, check the results, delete the application.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/Clock.h"

class GameApp;
class VeltoAppBase;

class HeadlessDriver {
public:
    HeadlessDriver();
    ~HeadlessDriver();
    HeadlessDriver(const HeadlessDriver&) = delete;
    HeadlessDriver& operator=(const HeadlessDriver&) = delete;

    // The program folder (Init changes to it and opens its main.pak), and the settings file.
    const std::string& ProgramFolder() const { return mProgram; }
    std::string SettingsFile() const;
    // Stores a settings value before the run, as a previous run would have.
    void StoreSetting(const std::string& name, uint32_t value);
    // Settings values as the file holds them now; absent names are missing.
    std::map<std::string, uint32_t> ReadSettings() const;

    // Points the application at the program folder and the manual clock, then runs its Init.
    void Init(VeltoAppBase& app, const std::string& commandLine = std::string());
    // Calls `action` once game time reaches `ms` (counted from Init).
    void At(uint64_t ms, std::function<void()> action);
    // Calls `action` at the first check from `ms` on (one each 50 ms) that finds the loading done.
    void WhenLoaded(GameApp& app, uint64_t ms, std::function<void()> action);
    // Runs Start: the loop until the window is closed; returns the exit code.
    int Run();

    // Native input to the main window (client pixels), as the system would send it.
    void MoveMouse(int x, int y);
    void Click(int x, int y, int button = 1, int clicks = 1);
    // One half of a click, for presses held across moves.
    void Press(int x, int y, int button = 1, int clicks = 1);
    void Release(int x, int y, int button = 1);
    // modifiers (KMOD_LSHIFT, KMOD_LCTRL) are pressed before the key and released after it.
    void PressKey(int sdlKey, uint16_t modifiers = 0);
    // Typed text (UTF-8), as the system's text input delivers it.
    void TypeText(const std::string& text);
    void Focus(bool gained);
    void CloseWindow();

    uint64_t Now() { return mClock.GetMilliseconds(); }
    // The last frame presented, 0xFFRRGGBB rows, and its size.
    std::vector<uint32_t> LastFrame(int* width, int* height) const;

private:
    void Wait(int ms);
    void RunDue();

    TempFolder mFolder;
    std::string mProgram;
    std::vector<std::unique_ptr<ScopedEnv>> mEnv;
    ManualClock mClock;
    VeltoAppBase* mApp = nullptr;
    std::multimap<uint64_t, std::function<void()>> mActions;
    uint64_t mStart = 0;
};
