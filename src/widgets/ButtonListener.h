#pragma once
// What a button reports to its owner; every call carries the reporting widget's id.

class ButtonListener {
public:
    virtual ~ButtonListener() = default;
    virtual void ButtonPressedCount(int id, int clickCount) {
        (void)clickCount;
        ButtonPressed(id);
    }
    virtual void ButtonPressed(int id) { (void)id; }
    virtual void ButtonClicked(int id) { (void)id; }
    virtual void ButtonDownTick(int id) { (void)id; }
    virtual void ButtonMouseEnter(int id) { (void)id; }
    virtual void ButtonMouseLeave(int id) { (void)id; }
    virtual void ButtonMouseMove(int id, int x, int y) {
        (void)id;
        (void)x;
        (void)y;
    }
};
