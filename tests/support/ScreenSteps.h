#pragma once
// Runs of the whole game through the headless driver, driven like a player: a list of
// steps, each waiting for its screen to be ready, letting it be drawn once, then acting
// (a click at a widget, typed text). TOLVANE_DUMP_FRAMES=folder keeps each step's screen
// as a PNG there.

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HeadlessDriver.h"
#include "animation/Menu.h"
#include "animation/TitleScreen.h"
#include "widgets/ButtonWidget.h"
#include "png/PngFiles.h"
#include "shell/GameApp.h"
#include "widgets/WidgetManager.h"

namespace screensteps {

// Logical screen coordinates to the window's client pixels.
inline void ToWindow(VeltoAppBase& app, int x, int y, int* wx, int* wy)
{
    const Rect& shown = app.mWidgetManager->mMouseSourceRect;
    const Rect& logical = app.mWidgetManager->mMouseDestRect;
    *wx = shown.mX + (x - logical.mX) * shown.mWidth / logical.mWidth;
    *wy = shown.mY + (y - logical.mY) * shown.mHeight / logical.mHeight;
}

// A click at logical coordinates.
inline void ClickAt(HeadlessDriver& driver, VeltoAppBase& app, int x, int y)
{
    int wx = 0, wy = 0;
    ToWindow(app, x, y, &wx, &wy);
    driver.Click(wx, wy);
}

// A click at the centre of a widget, wherever it stands in the tree.
inline void ClickOn(HeadlessDriver& driver, VeltoAppBase& app, WidgetContainer* widget)
{
    const FPoint at = widget->MapToAbsolute(widget->mWidth / 2.0f, widget->mHeight / 2.0f);
    ClickAt(driver, app, int(at.mX), int(at.mY));
}

// The first top-level widget of that type, or null.
template <typename T>
T* FindScreen(GameApp& app)
{
    for (Widget* widget : app.mWidgetManager->mWidgets)
        if (auto* found = dynamic_cast<T*>(widget))
            return found;
    return nullptr;
}

// No transition is still playing over the screens.
inline bool Settled(GameApp& app)
{
    for (Widget* widget : app.mWidgetManager->mWidgets)
        if (dynamic_cast<Transition*>(widget))
            return false;
    return true;
}

// The script button of that id on a script menu, when it is there and usable.
inline ButtonWidget* ScriptButtonOf(Animator* menu, const wchar_t* id)
{
    ScriptButton* button = menu ? menu->FindButton(id) : nullptr;
    return button && button->mButton && !button->mButton->mDisabled ? button->mButton : nullptr;
}

// One screen of a run: the run waits until it is ready, lets it be drawn once, then acts.
struct Step {
    std::string name;
    std::function<bool()> ready;
    std::function<void()> act;
};

// Polls the steps every 100 ms of game time for up to limitMs and runs the driver until
// the window is closed; the number of steps done.
inline size_t RunSteps(HeadlessDriver& driver, const std::vector<Step>& steps, int limitMs = 60000)
{
    const char* dump = std::getenv("TOLVANE_DUMP_FRAMES");
    // Shared with the scheduled polls, which outlive nothing: Run returns before this does.
    size_t next = 0;
    bool seen = false;  // the step's screen was ready one poll ago: it has been drawn since
    driver.At(0, [&] { driver.Focus(true); });
    for (int ms = 100; ms <= limitMs; ms += 100)
        driver.At(uint64_t(ms), [&] {
            if (next >= steps.size() || !steps[next].ready())
                return;
            if (!seen) {
                seen = true;
                return;
            }
            seen = false;
            if (dump) {
                int width = 0, height = 0;
                std::vector<uint32_t> frame = driver.LastFrame(&width, &height);
                testkit::WritePng(std::string(dump) + "/" + steps[next].name + ".png",
                                  testkit::PngImage{width, height, frame});
            }
            steps[next++].act();
        });
    // A run whose steps stop short is closed at the limit, so that it ends.
    driver.At(uint64_t(limitMs) + 100, [&] { driver.CloseWindow(); });
    EXPECT_EQ(driver.Run(), 0);
    return next;
}

}  // namespace screensteps
