// Toolbar buttons: the icon is drawn centred (at negative offsets when it is the larger),
// and the disabled look shares one grey copy per icon, kept by the panel's map. The meter
// draws its base and the shown part of its fill.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "animation/LiveValues.h"
#include "game/world/Toolbar.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/RecordingImage.h"
#include "shell/GameApp.h"

namespace {

// Checks what toolbar buttons and meters draw by reading recorded draw calls instead of comparing
// pixels. One-colour images made by FilledImage serve as icons and bar parts, and a Graphics on a
// RecordingImage collects the calls with their source image, source rectangle and position. The
// tests recognise a call by the address of its source, and the widgets hold the images as raw
// pointers, so the images must outlive both. The grey look is checked on the images themselves,
// through the map handed to ShowDisabled.
std::unique_ptr<Image> FilledImage(int width, int height, uint32_t argb)
{
    auto image = std::make_unique<Image>();
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), argb);
    image->SetBits(pixels.data(), width, height, false);
    return image;
}

TEST(ToolbarButtonTest, TheIconIsDrawnCentredAndALargerOneAtNegativeOffsets)
{
    // The offset is (20 - size) / 2 in whole numbers, cut towards zero. Width 11 gives 4 and
    // height 13 gives 3; width 31 gives -11 / 2 = -5, not -6, and height 21 gives -1 / 2 = 0.
    const struct {
        int iconWidth, iconHeight;
        float x, y;
    } cases[] = {{10, 10, 5, 5}, {11, 13, 4, 3}, {30, 24, -5, -2}, {31, 21, -5, 0}, {20, 20, 0, 0}};
    for (const auto& c : cases) {
        std::unique_ptr<Image> icon = FilledImage(c.iconWidth, c.iconHeight, 0xffff0000);
        ToolbarButton button(0, 0, L"NoSuchButton", L"", false);
        button.Resize(0, 0, 20, 20);
        button.mIcon = icon.get();
        RecordingImage target(100, 100);
        Graphics g(&target);
        button.Draw(&g);
        const RecordedCall* drawn = nullptr;
        // Other calls may be recorded too, so the icon's call is picked by its source; drawn stays
        // null if the icon was never drawn.
        for (const RecordedCall& call : target.calls)
            if (call.src == icon.get())
                drawn = &call;
        ASSERT_NE(drawn, nullptr) << c.iconWidth << "x" << c.iconHeight;
        EXPECT_EQ(drawn->x, c.x) << c.iconWidth << "x" << c.iconHeight;
        EXPECT_EQ(drawn->y, c.y) << c.iconWidth << "x" << c.iconHeight;
    }
}

TEST(ToolbarButtonTest, TheDisabledLookMakesOneGreyCopyPerIcon)
{
    GameApp app("Tolvane", "v1.0", 1280, 720);
    std::unique_ptr<Image> star = FilledImage(4, 4, 0xff2040c0);
    std::unique_ptr<Image> moon = FilledImage(4, 4, 0xffc04020);
    // Keyed by the original icon and owning the grey copies. It is declared before the buttons so
    // that they, which only point to the copies, are destroyed first.
    std::map<Image*, std::unique_ptr<Image>> greyIcons;
    std::vector<std::unique_ptr<ToolbarButton>> buttons;
    // The star comes twice, so three buttons must lead to two entries.
    for (Image* icon : {star.get(), star.get(), moon.get()}) {
        buttons.push_back(std::make_unique<ToolbarButton>(0, 0, L"NoSuchButton", L"", false));
        buttons.back()->mIcon = icon;
        buttons.back()->ShowDisabled(greyIcons);
    }
    ASSERT_EQ(greyIcons.size(), 2u);
    EXPECT_EQ(buttons[0]->mIcon, greyIcons.at(star.get()).get());
    EXPECT_EQ(buttons[1]->mIcon, buttons[0]->mIcon) << "the second button shares the first one's copy";
    EXPECT_EQ(buttons[2]->mIcon, greyIcons.at(moon.get()).get());
    for (const auto& [original, grey] : greyIcons) {
        // One pixel is enough to look at, since the source image has a single colour.
        const uint32_t pixel = grey->GetBits()[0];
        const uint32_t red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
        // Equal red, green and blue make a grey; the original star has 0x20, 0x40 and 0xc0.
        EXPECT_EQ(red, green);
        EXPECT_EQ(green, blue);
        EXPECT_NE(pixel, original->GetBits()[0]);
    }
    EXPECT_EQ(star->GetBits()[0], 0xff2040c0u) << "the icons themselves are left as they are";
    EXPECT_EQ(moon->GetBits()[0], 0xffc04020u);
}

TEST(ToolbarButtonTest, TheMeterDrawsItsBaseAndTheShownPartOfItsFill)
{
    std::unique_ptr<Image> base = FilledImage(50, 10, 0xff404040);
    std::unique_ptr<Image> front = FilledImage(50, 10, 0xff00ff00);
    float value = 0;
    LiveFloatHandle handle(&value);
    // The fill's width is cut to whole pixels: a third of 50 is 16.67 and gives 16.
    const struct {
        float shown;
        float width;  // of the fill drawn
    } cases[] = {{0.5f, 25}, {1.0f / 3.0f, 16}, {1, 50}, {0, 0}};
    for (const auto& c : cases) {
        Meter meter(3, 4, handle.GetHandle(), base.get(), front.get());
        // Set directly, with no update run, so the live value of 0 behind the handle has no
        // influence on what is drawn.
        meter.mShown = c.shown;
        RecordingImage target(100, 100);
        Graphics g(&target);
        meter.Draw(&g);
        // Keeps only calls with a source image, in drawing order, so the base is expected at 0 and
        // the fill at 1.
        std::vector<const RecordedCall*> drawn;
        for (const RecordedCall& call : target.calls)
            if (call.src)
                drawn.push_back(&call);
        ASSERT_GE(drawn.size(), 1u) << c.shown;
        EXPECT_EQ(drawn[0]->src, base.get()) << c.shown << ": the base first";
        const RecordedCall* fill = drawn.size() > 1 ? drawn[1] : nullptr;
        if (c.width == 0) {
            // An empty meter may either leave the fill out or draw it with a source of no width;
            // both pass.
            EXPECT_TRUE(fill == nullptr || fill->srcRect.mWidth == 0) << c.shown;
            continue;
        }
        ASSERT_NE(fill, nullptr) << c.shown;
        EXPECT_EQ(fill->src, front.get());
        EXPECT_EQ(fill->srcRect.mWidth, c.width) << c.shown;
        // Only the width is cut; the fill keeps its full height.
        EXPECT_EQ(fill->srcRect.mHeight, 10) << c.shown;
        // The meter stands at 3, 4, but it draws in its own coordinates, so the fill starts at 0.
        EXPECT_EQ(fill->x, 0) << c.shown;
    }
}

}  // namespace
