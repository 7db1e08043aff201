/*
 * Runs a push button from three inherited switches, mIsDown, mIsOver and mDisabled. The mouse
 * handlers play sounds, tell the listener and call UpdateState, which picks the label font; Update
 * moves mOverAlpha a step at a time, and Draw turns the switches and that alpha into images. Code
 * that changes a switch should call UpdateState afterwards, and MarkDirty where the picture
 * changes, since UpdateState marks the widget only when the font switches.
 */
#include "widgets/ButtonWidget.h"

#include <algorithm>

#include "graphics/Color.h"
#include "graphics/Font.h"
#include "graphics/Fonts.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/SysFont.h"
#include "resources/AssetIds.h"
#include "resources/Constants.h"
#include "resources/Localization.h"
#include "widgets/ButtonListener.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

// The images and label must be in place before Init, which measures them to size the widget. Note
// the parameter order: down comes before over.
ButtonWidget::ButtonWidget(const std::wstring& label, int x, int y, Image* normal, Image* down, Image* over,
                           Image* disabled)
    : mLabel(label), mNormalImage(normal), mOverImage(over), mDownImage(down), mDisabledImage(disabled)
{
    Init(x, y);
}

ButtonWidget::ButtonWidget(int x, int y, const std::wstring& baseName, const std::wstring& label, bool localize)
    : mLabel(localize ? gLocalizedTextMap().Get(label) : label), mNormalImage(gImageMap().Get(baseName + L"Up")),
      mOverImage(gImageMap().Get(baseName + L"Over")), mDownImage(gImageMap().Get(baseName + L"Down")),
      mDisabledImage(gImageMap().Get(baseName + L"Disabled"))
{
    Init(x, y);
}

ButtonWidget::~ButtonWidget()
{
    // mFont is only an alias of one of these fonts or of the fallback, so it is not deleted
    // itself.
    for (Font*& font : mStateFonts) {
        delete font;
        font = nullptr;
    }
}

void ButtonWidget::Init(int x, int y)
{
    mHasHandCursor = true;
    mFadeOutSpeed = gRealConstantMap().Get(L"button_fade_out");
    mFadeInSpeed = gRealConstantMap().Get(L"button_fade_in");
    mOverSound = gSoundMap().Get(L"Highlight");
    mClickSound = gSoundMap().Get(L"Button");
    // Must come before the measuring below, which uses mFont for a button without images.
    SetFont(LookUpFont(L"button"));
    int width = 0;
    int height = 0;
    if (Image* image = FirstImage()) {
        width = image->mWidth;
        height = image->mHeight;
    } else if (mFont != nullptr && !mLabel.empty()) {
        width = mFont->StringWidth(mLabel);
        height = mFont->GetHeight();
    }
    // Only x is a centre; y is the top edge. With x 400 and a width of 101 the left edge is 350.
    Resize(static_cast<float>(x - width / 2), static_cast<float>(y), width, height);
}

Image* ButtonWidget::FirstImage() const
{
    if (mNormalImage != nullptr)
        return mNormalImage;
    if (mOverImage != nullptr)
        return mOverImage;
    if (mDownImage != nullptr)
        return mDownImage;
    return mDisabledImage;
}

void ButtonWidget::SetFont(Font* font)
{
    SetStateFont(kNormal, font);
}

void ButtonWidget::SetStateFont(int state, Font* font)
{
    if (state < 0 || state >= kStateCount)
        return;
    // The duplicate is made before the old font is deleted, so the font passed in may be the one
    // being replaced. mFont is redirected first too, or it would point to a deleted font.
    Font* old = mStateFonts[state];
    mStateFonts[state] = font != nullptr ? font->Duplicate() : nullptr;
    if (state == mState) {
        mFont = mStateFonts[state];
        MarkDirty();
    }
    delete old;
    // The state the switches ask for may have lacked a font until now, so the choice is made
    // again.
    UpdateState();
}

bool ButtonWidget::IsButtonDown()
{
    // A press dragged off the button reads as up, and as down again when the pointer returns.
    return mIsDown && mIsOver && !mDisabled;
}

void ButtonWidget::UpdateState()
{
    int wanted = kNormal;
    if (mDisabled) {
        wanted = kDisabled;
    } else if (mIsDown && mIsOver) {
        wanted = kDown;
    } else if (mIsOver) {
        wanted = kOver;
    }
    // Without a font for the wanted state, mState and mFont both stay, so the label keeps its last
    // font. mState therefore tells which font is in use, not what the pointer is doing; Draw tests
    // the switches instead.
    if (wanted == mState || mStateFonts[wanted] == nullptr)
        return;
    mState = wanted;
    mFont = mStateFonts[wanted];
    MarkDirty();
}

void ButtonWidget::Update()
{
    Widget::Update();
    if (mIsDown && mIsOver && mButtonListener != nullptr)
        mButtonListener->ButtonDownTick(mId);
    if (mIsOver) {
        if (mFadeInSpeed > 0 && mOverAlpha < 1) {
            // At a speed of 0.25 the fade takes four updates. The cap at exactly 1 lets Draw stop
            // blending and draw the over image alone.
            mOverAlpha = std::min(1.0, mOverAlpha + mFadeInSpeed);
            MarkDirty();
        }
    } else if (!mIsDown && mOverAlpha > 0) {
        // Reached only once the button is released, so a press dragged outside keeps its
        // highlight.
        mOverAlpha = mFadeOutSpeed > 0 ? std::max(0.0, mOverAlpha - mFadeOutSpeed) : 0.0;
        MarkDirty();
    }
}

void ButtonWidget::DrawCrossFade(Graphics* g, Image* a, Image* b, int bx, int by)
{
    // The colour, colorize and scratch settings changed below are put back from this copy, so the
    // label is drawn without them.
    GraphicsState saved(*g);
    g->SetColorizeImages(true);
    g->SetDrawToScratch(true);
    if (a != nullptr) {
        // The alphas are complementary: at mOverAlpha 0.25, a gets 191 and b gets 63. Image a may
        // be null, but b is drawn unchecked, so callers test it first.
        g->SetColor(Color(255, 255, 255, static_cast<int>((1 - mOverAlpha) * 255)));
        g->DrawImage(a, 0, 0);
    }
    g->SetColor(Color(255, 255, 255, static_cast<int>(mOverAlpha * 255)));
    g->DrawImage(b, bx, by);
    g->RestoreState(saved);
}

void ButtonWidget::Draw(Graphics* g)
{
    // The fallback is made once, at the first draw that needs it, and reused from then on.
    if (mFont == nullptr && !mLabel.empty()) {
        if (!mFallbackFont)
            mFallbackFont = std::make_unique<SysFont>("Arial Unicode MS", 10, false, false, false);
        mFont = mFallbackFont.get();
    }
    g->SetFont(mFont);

    const int wrapWidth = mLabelWidth == 0 ? mWidth : (mLabelWidth < 0 ? 4096 : mLabelWidth);
    const bool hasLabel = mFont != nullptr && !mLabel.empty();
    int labelX = 0;
    int labelY = 0;
    if (hasLabel) {
        if (mLabelJustify == 0) {
            // labelX is the left edge of the wrapping box, not of the text. For a 200 wide button
            // with a box of 4096 it is -1948, which still centres the text on the button.
            labelX = (mWidth - wrapWidth) / 2;
        } else if (mLabelJustify == 1) {
            labelX = mWidth - wrapWidth;
        }
        const int wrappedHeight = g->GetWordWrappedHeight(wrapWidth, mLabel);
        const int ascent = mFont->GetAscent();
        // Gives the y of the first line, raised by half the height of any further lines. With
        // height 40, ascent 24, padding 4 and font height 30, one line of 30 gives 29 - 2 = 27,
        // and two lines of 60 in all give 29 - 17 = 12.
        labelY = (ascent + mHeight - ascent / 6 - 1) / 2 + mLabelOffsetY -
                 (mFont->GetAscentPadding() + wrappedHeight - mFont->GetHeight()) / 2;
    }
    labelX += mLabelOffsetX;

    // The not-pressed picture is chosen in order: disabled image, fade, over image at once, normal
    // image. The third case serves a fade-in speed of 0, where mOverAlpha stays 0, and a press
    // dragged off the button.
    if (!IsButtonDown()) {
        if (mDisabled && mDisabledImage != nullptr) {
            g->DrawImage(mDisabledImage, 0, 0);
        } else if (mOverImage != nullptr && (mOverAlpha > 0 || (mIsOver && mFadeInSpeed != 0))) {
            if (mOverAlpha >= 1) {
                g->DrawImage(mOverImage, 0, 0);
            } else {
                DrawCrossFade(g, mNormalImage, mOverImage, 0, 0);
            }
        } else if ((mIsOver || mIsDown) && mOverImage != nullptr) {
            g->DrawImage(mOverImage, 0, 0);
        } else if (mNormalImage != nullptr) {
            g->DrawImage(mNormalImage, 0, 0);
        }
        if (hasLabel) {
            g->SetColor(gColorWhite);
            g->DrawStringWordWrapped(mLabel, labelX, labelY, wrapWidth, mLabelJustify);
        }
        return;
    }

    // A down image is drawn in place; the over or normal image standing in for it is shifted by
    // mPressedImageOffset to show the press. In a fade only the over image is shifted.
    if (mDownImage != nullptr) {
        g->DrawImage(mDownImage, 0, 0);
    } else if (mOverImage != nullptr) {
        if (mOverAlpha > 0 && mOverAlpha < 1 && mNormalImage != nullptr) {
            DrawCrossFade(g, mNormalImage, mOverImage, mPressedImageOffset, mPressedImageOffset);
        } else {
            g->DrawImage(mOverImage, mPressedImageOffset, mPressedImageOffset);
        }
    } else if (mNormalImage != nullptr) {
        g->DrawImage(mNormalImage, mPressedImageOffset, mPressedImageOffset);
    }
    if (hasLabel) {
        g->SetColor(gColorWhite);
        g->DrawStringWordWrapped(mLabel, labelX + mPressedLabelOffsetX, labelY + mPressedLabelOffsetY, wrapWidth,
                                 mLabelJustify);
    }
}

bool ButtonWidget::HitTest(float x, float y)
{
    if (!Widget::HitTest(x, y))
        return false;
    if (!mUseAlphaHitTest)
        return true;
    if (gOpacityThreshold == 256)
        gOpacityThreshold = gIntConstantMap().Get(L"opacity_threshold");
    // The shape comes from the first available image, not the one on screen, so the clickable area
    // does not change with the button's state.
    Image* image = FirstImage();
    // Without pixels in memory (or without an image) only the rectangle can answer.
    uint32_t* bits = image != nullptr ? image->GetBits() : nullptr;
    if (bits == nullptr)
        return true;
    const int column = static_cast<int>(x);
    const int row = static_cast<int>(y);
    if (column < 0 || row < 0 || column >= image->mWidth || row >= image->mHeight)
        return false;
    // Pixels lie row by row with alpha in the top byte: column 3 of row 2 in a 10 wide image is
    // index 23.
    const int alpha = static_cast<int>(bits[row * image->mWidth + column] >> 24);
    return alpha > gOpacityThreshold;
}

void ButtonWidget::SetDisabled(bool disabled)
{
    Widget::SetDisabled(disabled);
    UpdateState();
    // UpdateState marks the widget only on a font switch, so the image change needs its own mark.
    if (mDisabledImage != nullptr)
        MarkDirty();
}

void ButtonWidget::MouseEnter()
{
    if (mPlaySounds && !mDisabled)
        GetApp()->PlaySampleDirect(mOverSound);
    // Without a fade-in, a remainder of an earlier fade would make Draw blend instead of showing
    // the over image at once.
    if (mFadeInSpeed == 0)
        mOverAlpha = 0;
    UpdateState();
    if (mIsDown || mOverImage != nullptr)
        MarkDirty();
    if (mButtonListener != nullptr)
        mButtonListener->ButtonMouseEnter(mId);
}

void ButtonWidget::MouseLeave()
{
    if (mFadeOutSpeed == 0)
        mOverAlpha = 0;
    UpdateState();
    if (mIsDown || mOverImage != nullptr)
        MarkDirty();
    if (mButtonListener != nullptr)
        mButtonListener->ButtonMouseLeave(mId);
}

void ButtonWidget::MouseMove(int x, int y)
{
    if (mButtonListener != nullptr)
        mButtonListener->ButtonMouseMove(mId, x, y);
}

void ButtonWidget::MouseDownButton(int, int, int button, int clickCount)
{
    if (button != 0) {
        // Only button 0 presses; clearing the switch keeps other buttons from ticking or drawing
        // the widget as down.
        mIsDown = false;
        return;
    }
    if (mPlaySounds && !mDisabled)
        GetApp()->PlaySampleDirect(mClickSound);
    if (mButtonListener != nullptr)
        mButtonListener->ButtonPressedCount(mId, clickCount);
    UpdateState();
    MarkDirty();
}

void ButtonWidget::MouseUpButton(int, int, int button, int)
{
    if (button != 0)
        return;
    // A click needs the release to happen over the button while the application has focus, so
    // dragging off before letting go cancels it.
    if (mIsOver && mWidgetManager != nullptr && mWidgetManager->mHasAppFocus && mButtonListener != nullptr) {
        mButtonListener->ButtonClicked(mId);
    }
    UpdateState();
    MarkDirty();
}

void ButtonWidget::AddedToParent(WidgetContainer* parent)
{
    Widget::AddedToParent(parent);
    // A listener set beforehand is kept. If the parent is not a ButtonListener the cast gives
    // null, and the reports are skipped.
    if (mButtonListener == nullptr)
        mButtonListener = dynamic_cast<ButtonListener*>(parent);
}

void ButtonWidget::RemovedFromParent(WidgetContainer* parent)
{
    NotifyRemoved(mId);
    // Cleared even when it was set by hand: after being added again the button reports to its new
    // parent unless a listener is set first.
    mButtonListener = nullptr;
    Widget::RemovedFromParent(parent);
}
