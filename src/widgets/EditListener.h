#pragma once
// What a text field asks of and reports to its owner; the Allow calls can veto a key,
// a character or a whole new text.

#include <string>

class EditListener {
public:
    virtual ~EditListener() = default;
    virtual void TextEntered(int id, const std::wstring& text)
    {
        (void)id;
        (void)text;
    }
    virtual bool AllowKey(int id, int key)
    {
        (void)id;
        (void)key;
        return true;
    }
    virtual bool AllowChar(int id, wchar_t ch)
    {
        (void)id;
        (void)ch;
        return true;
    }
    virtual bool AllowText(int id, const std::wstring& text)
    {
        (void)id;
        (void)text;
        return true;
    }
};
