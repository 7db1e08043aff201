#pragma once
// The simplest picture widget: the first cell of one image (not owned), never
// animated. As a ButtonListener it hears the mouse events of the buttons and
// animated widgets inside it; as an AnimationListener, the reports of their scripts.

#include "animation/AnimationListener.h"
#include "widgets/ButtonListener.h"
#include "widgets/Widget.h"

class Image;

class PassiveWidget : public Widget, public ButtonListener, public AnimationListener {
public:
    // With an image the widget is one cell large; without one it keeps a new widget's size.
    PassiveWidget(int x, int y, Image* image, bool mouseVisible);
    ~PassiveWidget() override;

    void Draw(Graphics* g) override;

    Image* mImage;
};
