#pragma once
// Told of every accepted mouse press, before and after the widget under the pointer gets it.

class ClickListener {
public:
    virtual ~ClickListener() = default;
    virtual void PreMouseDown(int clickCount) { (void)clickCount; }
    virtual void PostMouseDown(int clickCount) { (void)clickCount; }
};
