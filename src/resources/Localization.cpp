/*
 * Stores parsed texts in the shared text map. Texts held in attributes are entered as soon as
 * their element starts; for other elements the name waits in mPendingKey until HandleText files
 * the text under it.
 */
#include "resources/Localization.h"

#include "base/StringUtils.h"

void Localization::HandleElementStart(const std::wstring& name)
{
    if (name == L"id") {
        gLocalizedTextMap().Set(GetAttribute(L"tag"), ConvertLineBreaks(GetAttribute(L"value")));
    } else if (name == L"pair") {
        // One pair makes two entries: the tag "quit" fills "quit_title" and "quit_text".
        const std::wstring& tag = GetAttribute(L"tag");
        gLocalizedTextMap().Set(tag + L"_title", ConvertLineBreaks(GetAttribute(L"title")));
        gLocalizedTextMap().Set(tag + L"_text", ConvertLineBreaks(GetAttribute(L"text")));
    } else {
        mPendingKey = name;
    }
}

void Localization::HandleText(const std::wstring& text)
{
    gLocalizedTextMap().Set(mPendingKey, ConvertLineBreaks(text));
    // A key serves for one text only.
    mPendingKey.clear();
}

std::wstring Localization::ConvertLineBreaks(const std::wstring& text)
{
    return ReplaceAll(text, L"[br]", L"\n");
}

const std::wstring& Localization::GetText(const std::wstring& key)
{
    return gLocalizedTextMap().GetRef(key);
}
