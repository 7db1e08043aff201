#pragma once
// The wrapper every menu with a transition is shown through: the script "transition"
// over a picture of the screen it replaces.

#include "animation/TitleScreen.h"

class ScreenTransition : public Transition {
public:
    explicit ScreenTransition(Menu* next) : Transition(L"transition", next, false) {}
};
