/*
 * Runs the screens shown at start-up: an animated logo and a plain centred picture. In the logo,
 * letters drop one after another while a ball bounces across them and uncovers a trail. Letters
 * and ball move themselves and raise flags when they settle or land; LogoScreen::UpdateFrame polls
 * and clears those flags to start the next letter or to push the one that was hit. Screens end by
 * click or by an update count, both through StartScreen::Finish, which hands over to the
 * application.
 */
#include "animation/LogoScreen.h"

#include <algorithm>
#include <cmath>

#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/AssetIds.h"
#include "shell/GameApp.h"

namespace {

constexpr int kLetterCount = 5;
const wchar_t* const kLetterNames[kLetterCount] = {L"M", L"O", L"R", L"V", L"I"};
constexpr int kLetterOffsets[kLetterCount] = {0, 88, 172, 263, 354};
// The left part of the trail follows the ball's two bounces; the rest is its fall.
constexpr int kTrailSplit = 408;

void PlayNamed(WidgetApp* app, const wchar_t* name)
{
    app->PlaySampleDirect(gSoundMap().Get(name));
}

// Width of one cel in a horizontal strip; a missing image gives 0, and a column count of 0 is
// treated as 1.
int CellWidth(const Image* image)
{
    return image ? image->mWidth / std::max(image->mNumCols, 1) : 0;
}

} // namespace

// ---- letters ----

LogoLetter::LogoLetter(int x, int y, Image* image) : PassiveWidget(x, y, image, false) {}

void LogoLetter::StartFall()
{
    mTargetY = GetApp()->GetAppHeight() / 2;
    mFalling = true;
    mVelocity = 12;
    mSpring = 0.4;
    PlayNamed(GetApp(), L"whoosh");
}

// Sends the letter down at the given speed toward a lowered resting place, with a spring ten times
// softer than in StartFall. The ball's distance is recorded after the image change but before any
// movement, so it rides along at that height.
void LogoLetter::Kick(Widget* ball, Image* tilt, int dx, int dy, double speed)
{
    if (tilt) {
        mImage = tilt;
        mWidth = CellWidth(tilt);
        mHeight = tilt->mHeight;
    }
    mX += dx;
    mTargetY += dy;
    mVelocity = speed;
    mSpring = 0.04;
    mFalling = true;
    mFollower = ball;
    mFollowerOffset = ball ? ball->mY - mY : 0;
}

// Moves in two phases: it accelerates until it passes the target, then a pull proportional to the
// overshoot turns it round. Once it is back above the target it snaps there. A velocity of 0 marks
// a resting letter and ends the work early.
void LogoLetter::UpdateFrame(float steps)
{
    PassiveWidget::UpdateFrame(steps);
    if (mVelocity == 0)
        return;
    MarkDirty();
    double y = mY + steps * mVelocity;
    if (mFalling) {
        if (y >= mTargetY)
            mFalling = false;
        else
            mVelocity += 0.1 * steps;
    } else if (y >= mTargetY) {
        mVelocity += (mTargetY - y) * mSpring * steps;
    } else {
        y = mTargetY;
        mVelocity = 0;
        // A letter carrying the ball does not report settling, since that would start the next
        // letter's fall again.
        if (!mFollower)
            mSettled = true;
    }
    mY = static_cast<float>(y);
    if (mFollower)
        mFollower->mY = static_cast<float>(y + mFollowerOffset);
}

// ---- ball ----

LogoBall::LogoBall() : PassiveWidget(0, 0, gImageMap().Get(L"Ball"), false)
{
    WidgetApp* app = GetApp();
    const int width = app->GetAppWidth();
    const int height = app->GetAppHeight();
    if (mImage) {
        // Set before CellWidth, which divides by it.
        mImage->mNumCols = 3;
        mWidth = CellWidth(mImage);
        mHeight = mImage->mHeight;
    }
    mX = static_cast<float>(width / 2 - 740);
    mY = static_cast<float>(height / 2 + 350);
    mFloors = {height / 2 - 101, height / 2 - 102, height / 2 + 4};
}

void LogoBall::UpdateFrame(float steps)
{
    PassiveWidget::UpdateFrame(steps);
    // Also protects the arrays below: the third landing zeroes mVelX, so mBounceCount never
    // indexes them at 3.
    if (mVelX == 0)
        return;
    MarkDirty();
    const bool squashing = mSquashTimer >= 0;
    mX += static_cast<float>(mVelX * steps * (squashing ? 0.5 : 1.0));
    // While squashed, the ball drifts at half speed and leaves mY alone, so the letter beneath can
    // carry it.
    if (squashing)
        return;
    double y = mY + steps * mVelY;
    mVelY += 0.1 * steps;
    // Landing counts only while moving down; otherwise a ball just launched from a floor could
    // land again at once.
    if (mVelY > 0 && y >= mFloors[mBounceCount]) {
        static constexpr int kSquashRates[3] = {6, 7, 5};
        static const wchar_t* const kSounds[3] = {L"bounce", L"bounce", L"land"};
        mSquashTimer = 0;
        mBounced = true;
        mSquashRate = kSquashRates[mBounceCount];
        if (mBounceCount == 2) {
            y = mFloors[2];
            mVelX = 0;
            mVelY = 0;
        }
        PlayNamed(GetApp(), kSounds[mBounceCount]);
        // Raised last, because the floor, rate and sound above belong to the landing in progress.
        // LogoScreen thus sees 1 after the first landing.
        ++mBounceCount;
    }
    mY = static_cast<float>(y);
}

// Times the squash in updates and then launches the next hop. At rate 6 it lasts 18 updates; after
// the third landing no new speed is set and the ball stays.
void LogoBall::Update()
{
    PassiveWidget::Update();
    if (mSquashTimer < 0)
        return;
    ++mSquashTimer;
    if (mSquashTimer % mSquashRate == 0)
        MarkDirty();
    if (mSquashTimer < 3 * mSquashRate)
        return;
    mSquashTimer = -1;
    if (mBounceCount == 1) {
        mVelX = 2.76;
        mVelY = -2.8;
    } else if (mBounceCount == 2) {
        mVelX = 1.98;
        mVelY = -3.4;
    }
}

void LogoBall::Draw(Graphics* g)
{
    if (!mImage)
        return;
    // Alternates the two squashed cels: at rate 6, cel 1 for counts 0 to 5, cel 2 for 6 to 11,
    // then cel 1 again. Cel 0 is the round ball.
    const int cel = mSquashTimer < 0 ? 0 : 1 + (mSquashTimer / mSquashRate) % 2;
    g->DrawImageCel(mImage, 0, 0, cel);
}

// ---- shared by the start screens ----

void StartScreen::MouseDown(int x, int y, int clickCount)
{
    Menu::MouseDown(x, y, clickCount);
    if (clickCount >= 1)
        Finish();
}

void StartScreen::Finish()
{
    // A click and the timer can both get here; the flag keeps the next screen from being requested
    // twice.
    if (mFinished)
        return;
    mFinished = true;
    RemoveSelf();
    if (gGameApp)
        gGameApp->ShowNextStartScreen();
}

// ---- logo screen ----

LogoScreen::LogoScreen() : StartScreen(nullptr, false, false)
{
    mTrailImage = gImageMap().Get(L"Trail");
    mLogoImage = gImageMap().Get(L"MorvikTM");
    const int width = GetApp()->GetAppWidth();
    const int height = GetApp()->GetAppHeight();
    for (int k = 0; k < kLetterCount; ++k) {
        mLetters[k] = new LogoLetter(width / 2 - 270 + kLetterOffsets[k], height / 2 - 550,
                                     gImageMap().Get(kLetterNames[k]));
        AddWidget(mLetters[k]);
    }
    mLetters[0]->StartFall();
}

void LogoScreen::Update()
{
    StartScreen::Update();
    if (mUpdateCounter++ == 500)
        Finish();
}

void LogoScreen::UpdateFrame(float steps)
{
    StartScreen::UpdateFrame(steps);
    // Stops one short of the end, as each letter starts its successor and the last has none.
    for (int k = 0; k + 1 < kLetterCount; ++k) {
        if (!mLetters[k]->mSettled)
            continue;
        // Cleared at once so that the next letter is started a single time.
        mLetters[k]->mSettled = false;
        mLetters[k + 1]->StartFall();
        if (k == 0 && !mBall) {
            mBall = new LogoBall();
            AddWidget(mBall);
        }
    }
    if (!mBall || !mBall->mBounced)
        return;
    mBall->mBounced = false;
    // The ball keeps its landing speed until the squash ends, so mVelY is still the speed of
    // impact here.
    if (mBall->mBounceCount == 1)
        mLetters[1]->Kick(mBall, gImageMap().Get(L"O_Tilt"), -4, 5, mBall->mVelY);
    else if (mBall->mBounceCount == 2)
        mLetters[3]->Kick(mBall, gImageMap().Get(L"V_Tilt"), -6, 17, mBall->mVelY);
}

void LogoScreen::Draw(Graphics* g)
{
    const int width = GetApp()->GetAppWidth();
    const int height = GetApp()->GetAppHeight();
    g->SetColor(gColorWhite);
    g->FillRect(0, 0, width, height);
    if (!mBall)
        return;
    const int left = width / 2 - 229;
    const int top = height / 2 - 73;
    const int cx = static_cast<int>(std::trunc(mBall->mX + mBall->mWidth / 2.0));
    const double cy = mBall->mY + mBall->mHeight / 2.0;
    if (cx <= left || !mTrailImage)
        return;
    Image* trail = mTrailImage;
    if (cx <= left + kTrailSplit) {
        // The trail is uncovered up to the ball's centre: 100 pixels past left shows 100 columns.
        // The minimum keeps the source within the image.
        g->DrawImage(trail, left, top, Rect(0, 0, std::min(cx - left, trail->mWidth), trail->mHeight));
        return;
    }
    g->DrawImage(trail, left, top, Rect(0, 0, std::min(kTrailSplit, trail->mWidth), trail->mHeight));
    // Past the split, the right part is uncovered from the top down to the ball's centre instead.
    const int revealed = std::min(static_cast<int>(std::trunc(cy - top)), trail->mHeight);
    if (revealed > 0 && trail->mWidth > kTrailSplit)
        g->DrawImage(trail, left + kTrailSplit, top, Rect(kTrailSplit, 0, trail->mWidth - kTrailSplit, revealed));
    // The ball has no horizontal speed after its last landing, so the second image appears only
    // then, beside it.
    if (mBall->mVelX == 0 && mLogoImage)
        g->DrawImage(mLogoImage, static_cast<int>(std::trunc(mBall->mX + mBall->mWidth - 15)),
                     static_cast<int>(std::trunc(mBall->mY + mBall->mHeight - mLogoImage->mHeight - 5)));
}


// ---- distributor screens ----

namespace {

// A free function, because its result is needed for the base class before the screen itself is
// constructed.
Image* LoadSplashImage(const std::string& name)
{
    return gGameApp ? gGameApp->LoadImageFile(name, true, 1, 1, 0) : nullptr;
}

} // namespace

DistributorScreen::DistributorScreen(const std::string& imageName)
    : StartScreen(LoadSplashImage(imageName), false, false)
{
    // Without a picture the screen ends immediately and the next one is requested.
    if (!mImage) {
        Finish();
        return;
    }
    mOwnsImage = true;
    Resize(0, 0, GetApp()->GetAppWidth(), GetApp()->GetAppHeight());
}

void DistributorScreen::Update()
{
    StartScreen::Update();
    if (mUpdateCounter++ >= 400)
        Finish();
}

void DistributorScreen::Draw(Graphics* g)
{
    if (!mImage)
        return;
    const int width = GetApp()->GetAppWidth();
    const int height = GetApp()->GetAppHeight();
    // The background is needed only where the picture leaves a border. A larger one is centred by
    // a negative offset: 800 wide on 640 starts at -80.
    if (mImage->mWidth < width || mImage->mHeight < height) {
        g->SetColor(gColorWhite);
        g->FillRect(0, 0, width, height);
    }
    g->DrawImage(mImage, (width - mImage->mWidth) / 2, (height - mImage->mHeight) / 2);
}

