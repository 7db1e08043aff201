// "analyze": values of an object, a script button, an image or a text in a font read
// back into script variables. Each attribute present names (literally) the variable
// that receives its value; they are set in table order, so a name used twice keeps
// the later value.
#include <cstring>

#include "animation/Animator.h"
#include "animation/DynamicWidget.h"
#include "animation/ScriptObjectSupport.h"
#include "base/StringUtils.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/Localization.h"
#include "widgets/ButtonWidget.h"

namespace {

enum class Kind { Int, Float };

// Writes analysis results back into the script. Each setter does nothing unless the command
// carries the attribute, so the analyze functions can offer their whole table of values and the
// command picks from it.
class Reader {
public:
    explicit Reader(Animator& animator) : mAnimator(animator) {}
    bool Has(const wchar_t* name) const { return mAnimator.HasAttribute(name); }
    void Float(const wchar_t* name, double value)
    {
        // The raw text is used because it names the variable to write. Resolved through
        // GetAttribute, x="px" would yield the current value of px, say 5, and the result would go
        // into a variable called "5".
        if (Has(name))
            mAnimator.SetVariableDouble(mAnimator.GetRawAttribute(name), value);
    }
    void Int(const wchar_t* name, int value)
    {
        if (Has(name))
            mAnimator.SetVariableInt(mAnimator.GetRawAttribute(name), value);
    }
    void Text(const wchar_t* name, const std::wstring& value)
    {
        if (Has(name))
            mAnimator.SetVariable(mAnimator.GetRawAttribute(name), value);
    }

private:
    Animator& mAnimator;
};

std::wstring ImageName(const Image* image)
{
    return image ? image->mName : std::wstring();
}

void AnalyzeObject(Animator& a, DynamicWidget* o)
{
    Reader r(a);
    // Exclusive mode: with "oscillation" present just "timer" can be set, and the return skips the
    // table below even when the object has no such oscillation. This attribute is an input, so
    // unlike the output names it may be given through a variable.
    if (a.HasAttribute(L"oscillation")) {
        if (PropertyOscillation* oscillation = o->GetOscillation(a.GetAttribute(L"oscillation")))
            r.Float(L"timer", static_cast<float>(oscillation->mPhase));
        return;
    }
    // The edges and centres are computed as floats, so halves survive: x 10 with width 25 gives
    // right 35 and center-x 22.5.
    const float x = o->mX, y = o->mY;
    const float w = static_cast<float>(o->mWidth), h = static_cast<float>(o->mHeight);
    r.Float(L"x", x);
    r.Float(L"right", x + w);
    r.Float(L"y", y);
    r.Float(L"bottom", y + h);
    r.Float(L"z", o->mZ);
    r.Float(L"center-x", x + w * 0.5f);
    r.Float(L"center-y", y + h * 0.5f);
    r.Int(L"width", o->mWidth);
    r.Int(L"height", o->mHeight);
    r.Float(L"opacity", o->mOpacity);
    r.Float(L"angle", o->mAngle);
    r.Int(L"frame", o->mFrame);
    r.Float(L"frame-rate", o->mFrameRate);
    r.Float(L"frame-timer", o->mFrameTimer);
    // Without an image these four variables keep whatever they held before; they are not cleared.
    if (Image* image = o->mImage) {
        r.Text(L"image", image->mName);
        r.Int(L"cols", image->mNumCols);
        r.Int(L"rows", image->mNumRows);
        r.Int(L"frames", image->mNumCols * image->mNumRows);
    }
    r.Float(L"scale-x", o->mScaleX);
    r.Float(L"scale-y", o->mScaleY);
    // The flip fields are compared with 1, the unflipped value; anything else is reported as
    // flipped.
    r.Int(L"flip-x", o->mFlipX != 1 ? 1 : 0);
    r.Int(L"flip-y", o->mFlipY != 1 ? 1 : 0);
    r.Float(L"abs-clip-x1", o->mAbsClip.mX1);
    r.Float(L"abs-clip-y1", o->mAbsClip.mY1);
    r.Float(L"abs-clip-x2", o->mAbsClip.mX2);
    r.Float(L"abs-clip-y2", o->mAbsClip.mY2);
    r.Float(L"rel-clip-x1", o->mRelClip.mX1);
    r.Float(L"rel-clip-y1", o->mRelClip.mY1);
    r.Float(L"rel-clip-x2", o->mRelClip.mX2);
    r.Float(L"rel-clip-y2", o->mRelClip.mY2);
    r.Int(L"changing", o->IsAnimating() ? 1 : 0);
    // Handles of the live-float table, revoked when the object is deleted.
    if (r.Has(L"x-ptr"))
        r.Int(L"x-ptr", o->GetPositionHandle(false));
    // Int checks the attribute too; the outer test keeps GetPositionHandle from being called for a
    // handle the command did not ask for.
    if (r.Has(L"y-ptr"))
        r.Int(L"y-ptr", o->GetPositionHandle(true));
    // The offset is fetched once for both axes, and not at all when neither is wanted; each setter
    // then tests its own attribute again.
    if (r.Has(L"offset-x") || r.Has(L"offset-y")) {
        const FPoint offset = o->GetMotionOffset();
        r.Float(L"offset-x", offset.mX);
        r.Float(L"offset-y", offset.mY);
    }
    const ScriptCommand* command = a.GetCurrentCommand();
    static constexpr wchar_t kWavePrefix[] = L"opacity-timer-";
    // The array size counts the terminating null, hence the minus one: 15 elements give a prefix
    // of 14 characters.
    constexpr size_t kPrefixLength = sizeof(kWavePrefix) / sizeof(wchar_t) - 1;
    // The wave number is part of the attribute name, so these names cannot be looked up in a fixed
    // table and the attributes are scanned instead. For example opacity-timer-2="t" stores the
    // phase of the third wave in t.
    for (const auto& [name, raw] : command->mAttributes) {
        if (name.compare(0, kPrefixLength, kWavePrefix) != 0)
            continue;
        int index = 0;
        if (!ParseInt(name.substr(kPrefixLength), &index))
            continue;
        // Numbers count from 0: an object with two waves accepts 0 and 1. Any other number leaves
        // its variable untouched.
        if (index < 0 || index >= static_cast<int>(o->mOpacityWaves.size()))
            continue;
        a.SetVariableFloat(raw, o->mOpacityWaves[static_cast<size_t>(index)].mPhase);
    }
}

void AnalyzeButton(Animator& a, ButtonWidget* b)
{
    Reader r(a);
    const float w = static_cast<float>(b->mWidth), h = static_cast<float>(b->mHeight);
    r.Float(L"x", b->mX);
    r.Float(L"y", b->mY);
    r.Float(L"right", b->mX + w);
    r.Float(L"bottom", b->mY + h);
    r.Float(L"center-x", b->mX + w * 0.5f);
    r.Float(L"center-y", b->mY + h * 0.5f);
    r.Int(L"width", b->mWidth);
    r.Int(L"height", b->mHeight);
    // An absent image leaves its variable unchanged instead of emptying it. A button made by "add"
    // without a down image borrows the normal one, so its down-image reads back as the normal
    // image's name.
    if (b->mNormalImage)
        r.Text(L"up-image", ImageName(b->mNormalImage));
    if (b->mDownImage)
        r.Text(L"down-image", ImageName(b->mDownImage));
    if (b->mOverImage)
        r.Text(L"over-image", ImageName(b->mOverImage));
    if (b->mDisabledImage)
        r.Text(L"disabled-image", ImageName(b->mDisabledImage));
}

void AnalyzeImage(Animator& a, Image* image)
{
    Reader r(a);
    // Counts below 1 are taken as 1 for the divisions, which would otherwise divide by zero. The
    // counts reported further down stay as stored, so 0 columns also means 0 frames.
    const int cols = image->mNumCols > 0 ? image->mNumCols : 1;
    const int rows = image->mNumRows > 0 ? image->mNumRows : 1;
    // The size is that of one cell, not of the whole sheet: 400 pixels over 8 columns gives 50. A
    // remainder is dropped, so 100 over 3 gives 33.
    r.Int(L"width", image->mWidth / cols);
    r.Int(L"height", image->mHeight / rows);
    r.Int(L"cols", image->mNumCols);
    r.Int(L"rows", image->mNumRows);
    r.Int(L"frames", image->mNumCols * image->mNumRows);
}

void AnalyzeFont(Animator& a, Font* font)
{
    Reader r(a);
    std::wstring text = a.GetAttribute(L"text");
    // Translation comes before the name replacement, because the localized text may itself contain
    // the [player] placeholder. An empty text is not looked up.
    if (!text.empty() && a.GetAttributeBoolOr(L"lookup", true))
        text = gLocalizedTextMap().Get(text);
    text = ReplacePlayerName(text);
    Graphics measure;
    measure.SetFont(font);
    int widest = 0;
    // One call yields both sizes: the height is returned and the width of the widest line lands in
    // widest.
    const int height = measure.GetWordWrappedHeight(a.GetAttributeIntOr(L"maxwidth", 10000), text, &widest);
    r.Int(L"width", widest);
    r.Int(L"height", height);
    r.Int(L"ascent", font->GetAscent());
}

}  // namespace

// The first target present decides, in the order object, button, image, font. This also settles
// what "image" means: for an object it names the variable to receive the image's name, while
// without an object or button it names the image to measure. A target that cannot be resolved sets
// nothing and does not fall through to the next.
void Animator::Analyze(DynamicWidget* object, ScriptButton* button)
{
    if (object) {
        AnalyzeObject(*this, object);
    } else if (button) {
        if (auto* widget = dynamic_cast<ButtonWidget*>(ScriptButtonWidget(*button)))
            AnalyzeButton(*this, widget);
    } else if (HasAttribute(L"image")) {
        if (Image* image = ScriptNamedImage(*this, L"image"))
            AnalyzeImage(*this, image);
    } else if (HasAttribute(L"font")) {
        if (Font* font = ScriptNamedFont(*this, L"font"))
            AnalyzeFont(*this, font);
    }
}
