#pragma once
// The push button: one of four images by state, a cross-fade from the normal to the
// over image while the pointer is over it, a highlight and a click sound, a
// word-wrapped label in a per-state font, an optional pixel-alpha hit test, and its
// events reported to a ButtonListener (by default its parent, when the parent is one).
//
// Images are not owned (they belong to the image registry); the state fonts are owned
// duplicates of the fonts given.

#include <memory>
#include <string>

#include "widgets/RemovalListener.h"
#include "widgets/Widget.h"

class ButtonListener;
class Font;
class Image;

// The alpha a pixel must exceed to be hit; 256 until the first alpha hit test reads
// the integer constant "opacity_threshold".
extern int gOpacityThreshold;

class ButtonWidget : public Widget, public RemovalWidget {
public:
    enum State { kNormal = 0, kOver = 1, kDown = 2, kDisabled = 3, kStateCount = 4 };

    // x is the button's centre.
    ButtonWidget(const std::wstring& label, int x, int y, Image* normal, Image* down, Image* over, Image* disabled);
    // The images are baseName + "Up", "Over", "Down" and "Disabled" of the image
    // registry; with localize, label is a localization key.
    ButtonWidget(int x, int y, const std::wstring& baseName, const std::wstring& label, bool localize);
    ~ButtonWidget() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDownButton(int x, int y, int button, int clickCount) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;
    bool HitTest(float x, float y) override;
    void AddedToParent(WidgetContainer* parent) override;
    void RemovedFromParent(WidgetContainer* parent) override;
    virtual void SetFont(Font* font);
    virtual bool IsButtonDown();

    // Keeps a duplicate of font (null clears the state's font) for state 0..3.
    void SetStateFont(int state, Font* font);
    // Switches to the state the switches ask for, when that state has a font.
    void UpdateState();

    std::wstring mLabel;
    int mLabelJustify = 0;  // 0 centred, 1 right, other values left
    Font* mFont = nullptr;  // the font in use: a state font or the fallback
    Font* mStateFonts[kStateCount] = {};
    Image* mNormalImage = nullptr;
    Image* mOverImage = nullptr;
    Image* mDownImage = nullptr;
    Image* mDisabledImage = nullptr;
    ButtonListener* mButtonListener = nullptr;
    double mOverAlpha = 0;
    double mFadeOutSpeed = 0;  // per update; 0 = instant
    double mFadeInSpeed = 0;
    bool mPlaySounds = true;
    int mOverSound = 0;
    int mClickSound = 0;
    int mLabelWidth = 0;  // 0: the widget's width; negative: 4096
    int mLabelOffsetX = 0;
    int mLabelOffsetY = 0;
    int mPressedLabelOffsetX = 1;
    int mPressedLabelOffsetY = 1;
    int mPressedImageOffset = 1;
    bool mUseAlphaHitTest = false;
    int mState = kNormal;

private:
    void Init(int x, int y);
    // The first image in the order normal, over, down, disabled.
    Image* FirstImage() const;
    // Draws image a at (0, 0) with 1 - alpha and b at (bx, by) with alpha, composited as one layer.
    void DrawCrossFade(Graphics* g, Image* a, Image* b, int bx, int by);

    // The font Draw makes for a labelled button without one; owned here.
    std::unique_ptr<Font> mFallbackFont;
};
