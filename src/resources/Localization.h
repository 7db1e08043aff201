#pragma once
// The texts shown to the player, by key, from "localization.xml": id and pair
// elements carry their texts in attributes; any other element names the key of
// the text that follows it. "[br]" in a text becomes a line break.

#include "resources/Parser.h"
#include "resources/Registry.h"

#include <string>

// Defined with the other framework globals (shell/FrameworkGlobals.cpp).
Registry<std::wstring>& gLocalizedTextMap();

class Localization : public Parser {
public:
    void HandleElementStart(const std::wstring& name) override;
    void HandleText(const std::wstring& text) override;

    static std::wstring ConvertLineBreaks(const std::wstring& text);
    // The stored text; a missing key is entered with the empty text.
    static const std::wstring& GetText(const std::wstring& key);

protected:
    std::wstring mPendingKey;
};
