/*
 * Stores colours by index, ignoring negative ones; setting index 5 in an empty table makes six
 * entries.
 */
#include "widgets/ColorWidget.h"

#include <cstddef>

void ColorWidget::SetColor(int index, const Color& color)
{
    if (index < 0)
        return;
    if (static_cast<size_t>(index) >= mColors.size())
        mColors.resize(static_cast<size_t>(index) + 1);
    mColors[static_cast<size_t>(index)] = color;
    MarkDirty();
}
