/*
 * Sizes a widget to one cell of its image and draws cell 0 at the widget's own origin; without an
 * image it is only moved into place and draws nothing.
 */
#include "animation/PassiveWidget.h"

#include <algorithm>

#include "graphics/Graphics.h"
#include "graphics/Image.h"

PassiveWidget::PassiveWidget(int x, int y, Image* image, bool mouseVisible) : mImage(image)
{
    if (image != nullptr) {
        Resize(static_cast<float>(x), static_cast<float>(y), image->mWidth / std::max(image->mNumCols, 1),
               image->mHeight / std::max(image->mNumRows, 1));
    } else {
        Move(static_cast<float>(x), static_cast<float>(y));
    }
    mMouseVisible = mouseVisible;
}

PassiveWidget::~PassiveWidget() = default;

void PassiveWidget::Draw(Graphics* g)
{
    if (mImage != nullptr)
        g->DrawImageCel(mImage, 0, 0, 0);
}
