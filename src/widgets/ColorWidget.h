#pragma once
// A widget that holds a table of colours, indexed by colour roles of its subclass.

#include <vector>

#include "graphics/Color.h"
#include "widgets/Widget.h"

class ColorWidget : public Widget {
public:
    // Grows the table to index + 1 when needed.
    void SetColor(int index, const Color& color);

    std::vector<Color> mColors;
};
