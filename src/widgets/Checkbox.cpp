/*
 * Keeps a checked flag, flips it on a mouse press and draws the image that matches it. A press and
 * SetChecked both change mChecked before telling the listener, so the listener sees the new state,
 * and both mark the widget for redrawing.
 */
#include "widgets/Checkbox.h"

#include "graphics/Graphics.h"
#include "resources/AssetIds.h"
#include "widgets/CheckboxListener.h"
#include "widgets/WidgetApp.h"

Checkbox::Checkbox(Image* unchecked, Image* uncheckedOver, Image* checked, Image* checkedOver,
                   CheckboxListener* listener)
    : mCheckboxListener(listener), mOverSound(gSoundMap().Get(L"Highlight")), mClickSound(gSoundMap().Get(L"Button")),
      mUncheckedImage(unchecked), mCheckedImage(checked), mUncheckedOverImage(uncheckedOver),
      mCheckedOverImage(checkedOver)
{
    mHasHandCursor = true;
}

void Checkbox::Draw(Graphics* g)
{
    Image* plain = mChecked ? mCheckedImage : mUncheckedImage;
    Image* over = mChecked ? mCheckedOverImage : mUncheckedOverImage;
    Image* disabled = mChecked ? mCheckedDisabledImage : mUncheckedDisabledImage;
    Image* image = plain;
    // The disabled images start as null, so a disabled box without one falls through to the over
    // or plain image.
    if (mDisabled && disabled != nullptr) {
        image = disabled;
    } else if (mIsOver && over != nullptr) {
        image = over;
    }
    if (image != nullptr)
        g->DrawImage(image, 0, 0);
}

void Checkbox::SetChecked(bool checked, bool tellListener)
{
    mChecked = checked;
    // Without tellListener the change is silent, which lets an owner set the box from inside its
    // own handler without being called back.
    if (tellListener && mCheckboxListener != nullptr)
        mCheckboxListener->CheckboxChecked(mId, mChecked);
    MarkDirty();
}

bool Checkbox::IsChecked()
{
    return mChecked;
}

void Checkbox::MouseDownButton(int, int, int, int)
{
    mChecked = !mChecked;
    if (mCheckboxListener != nullptr)
        mCheckboxListener->CheckboxChecked(mId, mChecked);
    if (mPlaySounds)
        GetApp()->PlaySample(mClickSound, 0);
    MarkDirty();
}

void Checkbox::MouseEnter()
{
    // Draw picks its image by mIsOver, so entering and leaving both need a redraw.
    MarkDirty();
    if (mPlaySounds)
        GetApp()->PlaySample(mOverSound, 0);
}

void Checkbox::MouseLeave()
{
    MarkDirty();
}
