#pragma once
// An animatable widget that runs one named script on itself (Animation), and the
// scripted object every screen, panel and game piece derives from (AnimationWidget):
// placed at a point, its own "self" object, removing itself when its script ends if
// asked to. The script runs only while the widget is attached to a widget manager.

#include <string>

#include "animation/Animator.h"
#include "animation/DynamicWidget.h"

class Animation : public DynamicWidget, public Animator {
public:
    explicit Animation(const std::wstring& scriptName);
    ~Animation() override;

    void OnUpdateFrame(float steps) override;
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void AddedToParent(WidgetContainer* parent) override;
    void RemovedFromParent(WidgetContainer* parent) override;
    void RemoveSelfNoDelete() override;

    void AnimationComplete(int id) override;

    bool IsActive() override;
    WidgetContainer* GetParentWidget() override;
    int GetWidgetId() override;
    void SetListenForClicks(bool on) override;
    WidgetContainer* GetPauseOwner() override;

    bool mListeningForClicks = false;
};

class AnimationWidget : public Animation {
public:
    AnimationWidget(const std::wstring& scriptName, int x, int y, bool removeWhenFinished);

    void OnScriptFinished() override;

    bool mRemoveWhenFinished;
};
