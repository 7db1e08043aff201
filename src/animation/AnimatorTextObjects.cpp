// Text objects: a block of word-wrapped text rendered once into an image of its own
// (optionally inside a frame of nine pieces, a text box) and shown as a DynamicWidget,
// or painted into the image of an existing object ("to").
#include <algorithm>
#include <array>

#include "animation/Animator.h"
#include "animation/DynamicWidget.h"
#include "animation/ScriptObjectSupport.h"
#include "animation/TextBox.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/AssetIds.h"
#include "resources/Localization.h"
#include "shell/VeltoAppBase.h"

namespace {

// A missing image leaves both sizes at 0, so the layout sums below need no null checks.
struct Piece {
    Image* mImage = nullptr;
    int mWidth = 0;
    int mHeight = 0;
};

// The nine pieces of box B, [column][row] with columns l c r and rows t c b.
struct BoxPieces {
    explicit BoxPieces(const std::wstring& box)
    {
        static constexpr wchar_t kColumns[] = L"lcr";
        static constexpr wchar_t kRows[] = L"tcb";
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) {
                // Column letter first, then row: box "panel" gives "panel_lt" for the top left
                // piece and "panel_cb" for the bottom middle one.
                std::wstring name = box + L"_" + kColumns[c] + kRows[r];
                Piece& piece = mPieces[c][r];
                piece.mImage = gImageMap().Get(name);
                if (piece.mImage) {
                    piece.mWidth = piece.mImage->mWidth;
                    piece.mHeight = piece.mImage->mHeight;
                }
            }
    }
    // The widest piece sets the column, so pieces of unequal width still fit.
    int ColumnWidth(int c) const
    {
        return std::max({mPieces[c][0].mWidth, mPieces[c][1].mWidth, mPieces[c][2].mWidth});
    }
    int ColumnHeight(int c) const { return mPieces[c][0].mHeight + mPieces[c][1].mHeight + mPieces[c][2].mHeight; }
    const Piece& At(int c, int r) const { return mPieces[c][r]; }

    std::array<std::array<Piece, 3>, 3> mPieces;
};

void DrawPiece(Graphics* g, const Piece& piece, int x, int y)
{
    if (piece.mImage)
        g->DrawImage(piece.mImage, x, y);
}

// Sizes of 0 or less are skipped: a box narrower than its two side columns has no inner width left
// for the middle pieces.
void StretchPiece(Graphics* g, const Piece& piece, int x, int y, int width, int height)
{
    if (piece.mImage && width > 0 && height > 0)
        g->DrawImageStretched(piece.mImage, x, y, width, height);
}

// Returns 0 for "center", 1 for the far word ("right" or "bottom") and -1 for other text,
// including none. Callers turn it into an offset with (code + 1) * size / 2, which gives 0, half
// or the full size.
int AlignCode(const std::wstring& word, const wchar_t* far)
{
    if (word == L"center")
        return 0;
    return word == far ? 1 : -1;
}

}  // namespace

// Works out the box width, then its left edge, then its height, and draws the frame before the
// text. The font must already be set on g, because measuring and drawing both use it. anchorX is
// the left edge, middle or right edge of the box for boxAlign -1, 0 or 1.
void DrawTextBox(const std::wstring& box, int imageWidth, Graphics* g, int anchorX, int height, int boxAlign,
                 const std::wstring& text, int justification, int textDy, bool forceWidth)
{
    const BoxPieces pieces(box);
    const int left = pieces.ColumnWidth(0);
    const int right = pieces.ColumnWidth(2);
    Font* font = g->GetFont();
    int boxWidth = imageWidth > 0 ? imageWidth : 10000;
    // Text that fits on one line shrinks the box around it. With side columns of 12 and an image
    // width of 300, text 100 wide gives a box of 124; text 400 wide keeps 300 and wraps within
    // 276.
    if (!text.empty() && !forceWidth && font) {
        const int oneLine = font->StringWidth(text) + left + right;
        if (oneLine <= boxWidth)
            boxWidth = oneLine;
    }
    // From here on anchorX is the left edge: an anchor of 150 with a centered box of 124 becomes
    // 88.
    if (boxAlign == 0)
        anchorX -= boxWidth / 2;
    if (boxAlign == 1)
        anchorX -= boxWidth;
    int innerWidth = boxWidth - left - right;
    const int top = pieces.At(1, 0).mHeight;
    const int bottom = pieces.At(1, 2).mHeight;
    int contentHeight = 0;
    // Height 0 means fit the text: it is wrapped to the inner width, which then narrows to the
    // widest line unless the width is forced. A given height covers the whole box, so the top and
    // bottom pieces are taken off it.
    if (height == 0 && !text.empty()) {
        int widest = 0;
        contentHeight = g->GetWordWrappedHeight(innerWidth, text, &widest);
        if (!forceWidth)
            innerWidth = widest;
    } else {
        contentHeight = height - top - bottom;
    }
    // The side columns set a minimum height. Content of 20 between edges of 10 needs 40, but side
    // columns 48 high make the box 48, and the center piece stretches to 28.
    const int boxHeight = std::max({pieces.ColumnHeight(0), top + contentHeight + bottom, pieces.ColumnHeight(2)});
    const int x0 = anchorX + left;

    const Piece& lt = pieces.At(0, 0);
    const Piece& lc = pieces.At(0, 1);
    const Piece& lb = pieces.At(0, 2);
    // Left pieces are placed back from x0 by their own width, so a piece narrower than its column
    // still touches the middle.
    DrawPiece(g, lt, x0 - lt.mWidth, 0);
    StretchPiece(g, lc, x0 - lc.mWidth, lt.mHeight, lc.mWidth, boxHeight - lt.mHeight - lb.mHeight);
    DrawPiece(g, lb, x0 - lb.mWidth, boxHeight - lb.mHeight);
    const Piece& ct = pieces.At(1, 0);
    const Piece& cc = pieces.At(1, 1);
    const Piece& cb = pieces.At(1, 2);
    StretchPiece(g, ct, x0, 0, innerWidth, ct.mHeight);
    StretchPiece(g, cc, x0, ct.mHeight, innerWidth, boxHeight - ct.mHeight - cb.mHeight);
    StretchPiece(g, cb, x0, boxHeight - cb.mHeight, innerWidth, cb.mHeight);
    const Piece& rt = pieces.At(2, 0);
    const Piece& rc = pieces.At(2, 1);
    const Piece& rb = pieces.At(2, 2);
    DrawPiece(g, rt, x0 + innerWidth, 0);
    StretchPiece(g, rc, x0 + innerWidth, rt.mHeight, rc.mWidth, boxHeight - rt.mHeight - rb.mHeight);
    DrawPiece(g, rb, x0 + innerWidth, boxHeight - rb.mHeight);

    // Written last so that the center piece does not cover it.
    if (!text.empty())
        g->WriteWordWrapped(Rect(x0, ct.mHeight + textDy, innerWidth, contentHeight), text, -1, justification);
}

// Components are given on a scale where 1.0 is 255, so 0.2 becomes 51. A missing component stays
// 255, which makes opaque white the default.
Color Animator::GetAttributeColor() const
{
    Color color(255, 255, 255, 255);
    auto component = [this](const wchar_t* name, int& out) {
        if (HasAttribute(name))
            out = SaturateToInt(static_cast<double>(GetAttributeFloat(name)) * 255.0);
    };
    component(L"red", color.mRed);
    component(L"green", color.mGreen);
    component(L"blue", color.mBlue);
    component(L"alpha", color.mAlpha);
    return color;
}

// Measures the text first, since size and position depend on it, then either paints into the
// object named by "to" or makes a new one. Returns null when the "to" object is not found. textDy
// takes effect only with a text box, and paddingBottom only with text that is not empty.
DynamicWidget* Animator::AddTextObject(int textDy, int paddingBottom)
{
    std::wstring text = GetAttribute(L"text");
    if (!text.empty() && GetAttributeBoolOr(L"lookup", true))
        text = gLocalizedTextMap().Get(text);
    // Done after the lookup, so that names inside the localized text are replaced too.
    text = ReplacePlayerName(text);
    int width = ScriptInt(*this, L"width", 10000);
    const std::wstring& justifyWord = GetAttribute(L"justification");
    const int justification = justifyWord == L"center" ? 0 : justifyWord == L"right" ? 1 : -1;
    const std::wstring box = GetAttribute(L"textbox");
    Font* font = ScriptNamedFont(*this, L"font");

    // Totals for both sides: plain text is inset by half of each, 8 across and 4 down. With a text
    // box the middle side pieces take the place of the horizontal padding.
    int padX = 16;
    int padY = 8;
    int boxTop = 0, boxBottom = 0;
    if (!box.empty()) {
        const BoxPieces pieces(box);
        padX = pieces.At(0, 1).mWidth + pieces.At(2, 1).mWidth;
        padY = 0;
        boxTop = pieces.At(1, 0).mHeight;
        boxBottom = pieces.At(1, 2).mHeight;
    }
    int frameHeight = ScriptInt(*this, L"height");
    const bool forceWidth = GetAttributeBool(L"force-width");

    int content = 0;
    // With no text to measure, the size falls back to 64 by 64 unless "width" or "height" gives
    // another.
    if (text.empty()) {
        if (!HasAttribute(L"width"))
            width = 64;
        content = frameHeight != 0 ? frameHeight : 64;
    } else {
        Graphics measure;
        measure.SetFont(font);
        int widest = 0;
        const int textHeight = font ? measure.GetWordWrappedHeight(width - padX, text, &widest) : 0;
        content = textHeight + padY + paddingBottom;
        // The object shrinks to its widest line: a line of 120 with padding 16 gives a width of
        // 136.
        width = forceWidth ? width + padX : widest + padX;
    }
    if (!box.empty())
        content += boxTop + boxBottom;
    // boxHeight sizes the image and the alignment. frameHeight goes to DrawTextBox, where 0 would
    // mean measuring again, so it is filled in here.
    const int boxHeight = content;
    if (frameHeight == 0)
        frameHeight = boxHeight;

    const int a = AlignCode(GetAttribute(L"align"), L"right");
    const int v = AlignCode(GetAttribute(L"valign"), L"bottom");
    // With x at 100 and a width of 136, "center" puts the left edge at 32 and "right" at -36.
    const int x = ScriptInt(*this, L"x") - ((a + 1) * width) / 2;
    // Plain text is drawn padY / 2 down inside its image; moving the image up by as much puts
    // top-aligned text at the script's y.
    const int y = ScriptInt(*this, L"y") - padY / 2 - ((v + 1) * boxHeight) / 2;

    DynamicWidget* target = nullptr;
    Image* image = nullptr;
    Color color = GetAttributeColor();
    FPoint shift{0, 0};
    if (HasAttribute(L"to")) {
        target = FindObject(L"to");
        if (!target || !target->mImage)
            return target;
        // An image the target does not own may be in use elsewhere, so painting goes into a
        // private copy that the target then owns. If no copy can be made, the target is returned
        // unpainted.
        if (!target->mOwnsImage) {
            Image* copy = gAppBase ? gAppBase->CopyImage(*target->mImage) : nullptr;
            if (!copy)
                return target;
            target->mImage = copy;
            target->mOwnsImage = true;
        }
        target->MarkDirty();
        image = target->mImage;
        // A new object gets its opacity through its constructor. Here the widget already exists,
        // so opacity is multiplied into the alpha of the drawing color instead.
        color.mAlpha = SaturateToInt(color.mAlpha * static_cast<double>(GetAttributeFloatOr(L"opacity", 1.0f)));
        WidgetContainer* layer = GetLayer();
        // x and y are relative to the layer, but drawing is relative to the target. With the layer
        // at 10 and the target at 110, an x of 150 lands at 150 + 10 - 110 = 50 in the image.
        const FPoint from = layer ? layer->MapToAbsolute(0, 0) : FPoint{0, 0};
        const FPoint to = target->MapToAbsolute(0, 0);
        shift = FPoint{from.mX - to.mX, from.mY - to.mY};
    } else {
        image = MakeScriptImage(width, boxHeight, L"add text");
        target = new DynamicWidget(x, y, image, GetAttributeFloatOr(L"opacity", 1.0f));
        target->mDepth = GetAttributeInt(L"depth");
        target->mZ = GetAttributeFloat(L"z");
        target->mOwnsImage = image != nullptr;
        // Registered before the image check, so the object is known under its id even when no
        // image could be made.
        RegisterObject(GetAttribute(L"id"), target);
        if (!image)
            return target;
    }
    {
        // The inner block ends the life of g before the surface is released below.
        Graphics g(image);
        g.SetColor(color);
        // A new object's image starts at its own origin, because the widget already sits at x, y.
        // Painting into another image needs the offset.
        if (HasAttribute(L"to"))
            g.Translate(static_cast<float>(x) + shift.mX, static_cast<float>(y) + shift.mY);
        g.SetFont(font);
        if (box.empty()) {
            if (font)
                g.WriteWordWrapped(Rect(padX / 2, padY / 2, width - padX, boxHeight - padY), text, -1, justification);
        } else {
            // The anchor is the left edge, middle or right edge of the image, matching the
            // alignment code, so DrawTextBox ends up placing the box within the image.
            DrawTextBox(box, width, &g, ((a + 1) * width) / 2, frameHeight, a, text, justification, textDy, forceWidth);
        }
    }
    // What was drawn lives on the device surface: read it back before the surface goes,
    // then let the textures take the new pixels.
    image->ReleaseSurface();
    image->BitsChanged();
    return target;
}
