#pragma once
// The first screens of the program, shown while the loading thread works: the maker's
// logo intro (LogoScreen: five letters drop one after another, a ball bounces over two
// of them into the sixth place, its trail is drawn and the trade mark shows up) and the
// distributor splash images (DistributorScreen). Each ends on a left press or after a
// fixed number of updates and asks the application for the next start screen. They are
// coded, not scripted: the letters and the ball move themselves each frame.
//
// A missing image (a letter, "Ball", "Trail", "MorvikTM") draws nothing; the screen keeps
// its timing and ends as usual.

#include <array>
#include <string>

#include "animation/Menu.h"
#include "animation/PassiveWidget.h"

class LogoLetter : public PassiveWidget {
public:
    LogoLetter(int x, int y, Image* image);

    void UpdateFrame(float steps) override;
    // Drops toward the middle of the screen with a whoosh.
    void StartFall();
    // The ball landed on it: it tilts, gives way and carries the ball down and back.
    void Kick(Widget* ball, Image* tilt, int dx, int dy, double speed);

    double mVelocity = 0;
    double mTargetY = 0;
    double mSpring = 0;
    bool mFalling = false;
    bool mSettled = false;
    Widget* mFollower = nullptr;
    double mFollowerOffset = 0;
};

class LogoBall : public PassiveWidget {
public:
    LogoBall();

    void Update() override;
    void UpdateFrame(float steps) override;
    void Draw(Graphics* g) override;

    double mVelX = 4.41;
    double mVelY = -9.6;
    int mBounceCount = 0;
    bool mBounced = false;
    int mSquashTimer = -1;
    int mSquashRate = 1;
    std::array<int, 3> mFloors{};
};

// What the logo and the splash screens share: a left press ends them, and ending
// removes the screen and asks the application for the next one (once).
class StartScreen : public Menu {
public:
    using Menu::Menu;

    void MouseDown(int x, int y, int clickCount) override;
    void Finish();

private:
    bool mFinished = false;
};

class LogoScreen : public StartScreen {
public:
    LogoScreen();

    void Update() override;
    void UpdateFrame(float steps) override;
    void Draw(Graphics* g) override;

    std::array<LogoLetter*, 5> mLetters{};
    LogoBall* mBall = nullptr;
    Image* mTrailImage = nullptr;
    Image* mLogoImage = nullptr;
    int mUpdateCounter = 0;
};

class DistributorScreen : public StartScreen {
public:
    // The image file is loaded by its name (any image extension); without it the screen
    // finishes at once and is never shown.
    explicit DistributorScreen(const std::string& imageName);

    void Update() override;
    void Draw(Graphics* g) override;

    int mUpdateCounter = 0;
};
