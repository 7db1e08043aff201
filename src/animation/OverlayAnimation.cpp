#include "animation/OverlayAnimation.h"

#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

OverlayAnimation::OverlayAnimation(const std::wstring& scriptName) : AnimationWidget(scriptName, 0, 0, true)
{
    mPriority = kOverlayLayer;
    mDepth = kOverlayLayer;
    mMouseVisible = true;
}

void OverlayAnimation::AddedToManager(WidgetManager* manager)
{
    Animation::AddedToManager(manager);
    // The script may have ended (and removed the overlay) as it started.
    if (!mParent)
        return;
    FPoint origin = mParent->MapToAbsolute(0, 0);
    DynamicWidget::Move(-origin.mX, -origin.mY, kKeepValue, 0, 0, 0, false, 0);
    Resize(static_cast<int>(mX), static_cast<int>(mY), GetWidgetApp()->GetAppWidth(), GetWidgetApp()->GetAppHeight());
}

void OverlayAnimation::RemovedFromManager(WidgetManager* manager)
{
    Animation::RemovedFromManager(manager);
    // The widget below gets its enter at once.
    manager->RefreshMouseOver();
}
