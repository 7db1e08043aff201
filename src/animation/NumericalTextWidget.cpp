/*
 * Lets a shown number run after an integer that game code owns. The constructor starts from the
 * current value, so counting begins only when the integer changes; each update then moves one
 * step, rebuilds the text and asks for a redraw, and Draw just writes the finished text. The
 * handle is looked up anew on each update, so one that is no longer found stops the counting.
 */
#include "animation/NumericalTextWidget.h"
#include <algorithm>

#include "base/Log.h"
#include "base/TemplateFormat.h"
#include "graphics/Color.h"
#include "graphics/Font.h"
#include "graphics/Fonts.h"
#include "graphics/Graphics.h"


NumericalTextWidget::NumericalTextWidget(int x, int y, int justification, const std::wstring& fontName,
                                         const std::wstring& format, int valueHandle, int speed)
    : DynamicWidget(x, y, nullptr, 1.0f), mTemplate(format), mFontName(fontName), mJustification(justification),
      mValueHandle(valueHandle), mSpeed(speed), mTemplateFits(TemplateFits(format, {TemplateValue::Int}))
{
    // A template from data that does not take one integer is shown as it stands.
    if (!mTemplateFits)
        Log(L"Counting number: the template \"" + format + L"\" does not take one integer");
    if (const int* value = gLiveInts().Find(mValueHandle))
        mShownValue = *value;
    Reformat();
    Font* font = FindFont(mFontName);
    Resize(mX, mY, 0, font ? font->GetHeight() : 0);
}

void NumericalTextWidget::Reformat()
{
    if (!mTemplateFits || !FormatTemplate(mTemplate, {mShownValue}, &mText))
        mText = mTemplate;
}

void NumericalTextWidget::OnUpdate()
{
    DynamicWidget::OnUpdate();
    const int* value = gLiveInts().Find(mValueHandle);
    mCounting = value && *value != mShownValue;
    if (!mCounting)
        return;
    // With 95 shown, a target of 100 and speed 3, the updates show 98 and then 100: the min stops
    // the last step at the target, as the max does when counting down.
    const int target = *value;
    if (mSpeed <= 0) {
        mShownValue = target;
    } else if (target > mShownValue) {
        // In 64 bits: a step past the int range must not wrap.
        mShownValue = static_cast<int>(std::min<long long>(static_cast<long long>(mShownValue) + mSpeed, target));
    } else {
        mShownValue = static_cast<int>(std::max<long long>(static_cast<long long>(mShownValue) - mSpeed, target));
    }
    Reformat();
    MarkDirty();
}

void NumericalTextWidget::Draw(Graphics* g)
{
    Font* font = FindFont(mFontName);
    if (!font)
        return;
    g->SetFont(font);
    Color color = gColorWhite;
    if (mOpacity < 1) {
        // Written as a negated test so that a NaN opacity also draws nothing.
        if (!(mOpacity > 0))
            return;
        color = MultiplyColors(color, Color(255, 255, 255, static_cast<int>(mOpacity * 255)));
    }
    g->SetColor(color);
    g->WriteString(mText, 0, font->GetAscent(), 0, mJustification);
}
