/*
 * Provides small panel parts: a button with a centred icon that can turn grey, a meter that glides
 * toward a watched number, and a goal list whose drawing is left to the goal tracker. The meter
 * looks its number up by handle on each frame, so it stands still when the number is gone.
 */
#include <algorithm>

#include "animation/LiveValues.h"
#include "game/world/GoalTracker.h"
#include "game/world/Toolbar.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "shell/GameApp.h"
#include "widgets/WidgetApp.h"

ToolbarButton::ToolbarButton(int x, int y, const std::wstring& baseName, const std::wstring& label, bool localize)
    : ButtonWidget(x, y, baseName, label, localize)
{
}

ToolbarButton::ToolbarButton(const std::wstring& label, int x, int y, Image* normal, Image* down, Image* over,
                             Image* disabled)
    : ButtonWidget(label, x, y, normal, down, over, disabled)
{
}

void ToolbarButton::Draw(Graphics* g)
{
    ButtonWidget::Draw(g);
    if (mIcon)
        g->DrawImage(mIcon, (mWidth - mIcon->GetWidth()) / 2, (mHeight - mIcon->GetHeight()) / 2);
}

void ToolbarButton::ShowDisabled(std::map<Image*, std::unique_ptr<Image>>& greyIcons)
{
    if (!mDisabledImage) {
        // The temporary button serves to look up the four images. Their pointers are kept after it
        // is destroyed, so the images must not depend on it.
        ButtonWidget look(0, 0, L"DisabledItemButton", std::wstring(), false);
        mNormalImage = look.mNormalImage;
        mOverImage = look.mOverImage;
        mDownImage = look.mDownImage;
        mDisabledImage = look.mDisabledImage;
    }
    if (!mIcon || !gGameApp)
        return;
    // Grey copies are kept by source icon, so buttons with the same icon share one. The map owns
    // them and must outlive the buttons that show them.
    auto found = greyIcons.find(mIcon);
    if (found == greyIcons.end()) {
        std::unique_ptr<Image> grey(gGameApp->CopyImage(*mIcon));
        if (!grey)
            return;
        GameApp::ConvertToGrayscale(grey.get());
        found = greyIcons.emplace(mIcon, std::move(grey)).first;
    }
    mIcon = found->second.get();
    MarkDirty();
}

Meter::Meter(int x, int y, int valueHandle, Image* base, Image* front)
    : PassiveWidget(x, y, base, false), mFront(front), mValueHandle(valueHandle)
{
    // Starting at the present value keeps the meter from filling up from 0 when it first appears.
    if (const float* value = gLiveFloats().Find(mValueHandle))
        mShown = *value;
}

void Meter::OnUpdateFrame(float steps)
{
    PassiveWidget::OnUpdateFrame(steps);
    const float* watched = gLiveFloats().Find(mValueHandle);
    if (!watched || *watched == mShown)
        return;
    const float target = *watched;
    // Within a rounding error of the target counts as there, so 50 steps fill a meter.
    constexpr float kSlack = 1e-5f;
    // The meter rises by 0.02 a step and falls twice as fast. A step that would pass the target
    // lands exactly on it, as from 0.49 to 0.5, so the equality test above can end the redraws.
    if (mShown < target)
        mShown = mShown + 0.02f * steps >= target - kSlack ? target : mShown + 0.02f * steps;
    else
        mShown = mShown - 0.04f * steps <= target + kSlack ? target : mShown - 0.04f * steps;
    MarkDirty();
}

void Meter::Draw(Graphics* g)
{
    if (mImage)
        g->DrawImage(mImage, 0, 0);
    // The front image is cut from the left: a width of 80 at 0.25 shows 20 pixels.
    if (mFront)
        g->DrawImage(mFront, 0, 0, Rect(0, 0, static_cast<int>(static_cast<float>(mWidth) * mShown), mHeight));
}

GoalList::GoalList(GoalTracker* tracker, const std::wstring& font, const std::wstring& highlightFont, int x, int y,
                   int dx, int dy, int rows)
    : DynamicWidget(0, 0, nullptr, 1.0f), mGoalTracker(tracker), mFont(font), mHighlightFont(highlightFont),
      mGoalX(x), mGoalY(y), mDx(dx), mDy(dy), mRows(rows)
{
    mMouseVisible = false;
}

void GoalList::Draw(Graphics* g)
{
    if (mGoalTracker)
        mGoalTracker->DrawGoals(g, mFont, mHighlightFont, false, mGoalX, mGoalY, mDx, mDy, mRows);
}
