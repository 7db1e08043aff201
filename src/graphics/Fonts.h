#pragma once
// The font registry and its loader: "properties/fonts.xml" makes one image font or
// system font per font element and a copy per alias; the first font is also the
// default font under the empty name.

#include "resources/Parser.h"

#include <functional>
#include <map>
#include <string>

class Font;

// Owns its fonts; looking up a missing name inserts it with null. Defined with the
// other framework globals (shell/FrameworkGlobals.cpp).
std::map<std::wstring, Font*>& gFontMap();
// The font under the name as the code and the scripts look it up: a missing name is
// entered with null and noted in the miss record.
Font* LookUpFont(const std::wstring& name);
// The same without entering a missing name.
Font* FindFont(const std::wstring& name);

class Fonts : public Parser {
public:
    // Scales and point sizes outside these bounds are refused (logged, no font made).
    static constexpr double kMaxScale = 16.0;
    static constexpr int kMaxPointSize = 512;

    // countOnly: only count the fonts and aliases (the loading total). advanceProgress
    // runs once per font and alias made.
    explicit Fonts(bool countOnly, std::function<void()> advanceProgress = {});
    void HandleElementStart(const std::wstring& name) override;
    static void DeleteAll();

    bool mCountOnly;
    int mCount = 0;

private:
    std::function<void()> mAdvanceProgress;
    void AdvanceProgress();
};
