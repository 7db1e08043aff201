#pragma once
// A two-state toggle drawn from up to six images; it toggles on the press (any
// button) and reports to a CheckboxListener. Images are not owned.

#include "widgets/Widget.h"

class CheckboxListener;
class Image;

class Checkbox : public Widget {
public:
    Checkbox(Image* unchecked, Image* uncheckedOver, Image* checked, Image* checkedOver, CheckboxListener* listener);

    void Draw(Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDownButton(int x, int y, int button, int clickCount) override;
    // The owner sets the first state without a report (tellListener false).
    virtual void SetChecked(bool checked, bool tellListener);
    virtual bool IsChecked();

    CheckboxListener* mCheckboxListener;
    bool mChecked = false;
    bool mPlaySounds = true;
    int mOverSound = 0;
    int mClickSound = 0;
    Image* mUncheckedImage;
    Image* mCheckedImage;
    Image* mUncheckedOverImage;
    Image* mCheckedOverImage;
    Image* mUncheckedDisabledImage = nullptr;
    Image* mCheckedDisabledImage = nullptr;
};
