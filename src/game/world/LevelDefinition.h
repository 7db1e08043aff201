#pragma once
// The levels of "levels.xml" in file order (level i plays on grid layout i): time
// limits, starting cash and workers, disabled features, the intro icon and the goals,
// with the goals' display texts made from localized templates. MyLocalization reads
// "localization.xml" and numbers the per-level texts (level0_intro, level1_fail...).

#include <set>
#include <string>
#include <vector>

#include "resources/Localization.h"
#include "resources/Parser.h"

struct GoalDefinition {
    std::wstring mType;  // "sell", "cash", "buy", "own", "achieve" or "do"
    int mAmount = 0;
    int mQuantity = 0;
    std::wstring mItem;  // "any" is stored as the kind's own name
    std::wstring mKind;  // "stall", "commodity", "worker", "action" or "type"
    bool mQuantityDefaulted = false;
    std::vector<int> mRequires;  // goal indices of the same level, as read

    // The display text; the short form is the HUD's.
    std::wstring GetText(bool shortForm) const;
};

struct LevelDefinition {
    int mTime = 0;    // in fixed updates
    int mExpert = 0;  // in fixed updates
    int mWorkers = 0;
    int mCash = 0;
    std::vector<GoalDefinition> mGoals;
    std::set<std::wstring> mDisabledFeatures;
    std::wstring mIntroIcon;
};

// Every level of levels.xml (built before main, destroyed at exit).
std::vector<LevelDefinition>& gLevelDefinitions();

// Appends the levels of "levels.xml" to gLevelDefinitions() when constructed.
class LevelStats : public Parser {
public:
    LevelStats();
    void HandleElementStart(const std::wstring& name) override;

private:
    LevelDefinition* mCurrentLevel = nullptr;
};

// Reads "localization.xml" when constructed; the texts "intro", "complete", "expert"
// and "fail" inside the n-th "level" element are stored as "level<n-1>_intro" and so on.
class MyLocalization : public Localization {
public:
    MyLocalization();
    void HandleElementStart(const std::wstring& name) override;
    void HandleElementEnd(const std::wstring& name) override;
    void HandleText(const std::wstring& text) override;

private:
    int mLevelCounter = -1;
};
