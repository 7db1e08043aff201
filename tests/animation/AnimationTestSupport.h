#pragma once
// Helpers of the animation tests: image sheets made in memory, and a widget tree
// stepped the way the main loop steps it (one update, then one frame of one update).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "animation/DynamicWidget.h"
#include "graphics/Image.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTestSupport.h"

// A sheet of columns x rows cells whose pixels come from pixel (x, y), unpremultiplied
// ARGB; on the given renderer (null: pixels only, never drawn).
inline Image* MakeSheet(int width, int height, int columns, int rows,
                        const std::function<uint32_t(int x, int y)>& pixel, D3DInterface* renderer = nullptr)
{
    auto* image = new Image(renderer, false);
    std::vector<uint32_t> bits(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bits[static_cast<size_t>(y) * width + x] = pixel(x, y);
    }
    image->SetBits(bits.data(), width, height, true);
    image->mNumCols = columns;
    image->mNumRows = rows;
    return image;
}

class AnimatedTree {
public:
    // n updates, each followed by a frame step of one update.
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            manager.UpdateWidgets();
            manager.UpdateWidgetsFrame(1.0f);
        }
    }
    template <typename W> W* Add(W* widget, WidgetContainer* parent = nullptr)
    {
        (parent != nullptr ? parent : &manager)->AddWidget(widget);
        return widget;
    }

    FakeWidgetApp app;
    WidgetManager manager;
};

// Widgets without an image in a stepped tree.
class AnimatedWidgetTest : public testing::Test {
protected:
    DynamicWidget* AddWidget(float x = 0, float y = 0, int size = 0)
    {
        auto* widget = tree.Add(new DynamicWidget(0, 0, nullptr, 1));
        widget->mWidth = size;
        widget->mHeight = size;
        widget->MoveTo(x, y);
        return widget;
    }
    // Updates until nothing animates (at most limit).
    int UpdatesUntilIdle(DynamicWidget* widget, int limit = 1000)
    {
        int updates = 0;
        while (widget->IsAnimating() && updates < limit) {
            tree.Step();
            ++updates;
        }
        return updates;
    }

    AnimatedTree tree;
};
