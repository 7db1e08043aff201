#pragma once
// The stalls of the fair that sell nothing: the drink stand, from which drink waiters
// carry drinks to thirsty stalls (its upgrade level is the drink level); the judging
// booth, whose judger ranks a stall (its upgrade level is the rank); the bandstand, which
// only adds its appeal. Each plays an animation of its people over its image.

#include "game/world/Stall.h"

class DrinkStand : public Stall {
public:
    DrinkStand();
    void SetInfoVariables(Animator* script) override;
};

class JudgingBooth : public Stall {
public:
    JudgingBooth();
    void SetInfoVariables(Animator* script) override;
    void WidgetRemoved(int id) override;
    void PlayJudgeStart();

    AnimationWidget* mJudgeAnimation = nullptr;
};

class Band : public Stall {
public:
    Band();
};
