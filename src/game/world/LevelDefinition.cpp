/*
 * Fills the global level list and the text table from two XML files through parser callbacks, and
 * composes goal texts from both. LevelStats attaches elements by file order: a goal goes to the
 * level opened last, a "requires" to the goal before it. Goal texts are looked up when GetText is
 * called, so the localization must have been loaded by then.
 */
#include "game/world/LevelDefinition.h"

#include <cstdint>

#include "base/StringUtils.h"
#include "game/world/TruncateToInt.h"

std::wstring GoalDefinition::GetText(bool shortForm) const
{
    const std::wstring suffix = shortForm ? L"_short" : L"";
    if (mType == L"do")
        return Localization::GetText(mItem + suffix);
    // A "sell" goal with neither amount nor quantity uses "sell_singular_rule" and the item's
    // singular text; with quantity 5 it uses "sell_rule" and the "_plural" text. Quantity 0 takes
    // the plural too.
    std::wstring text = Localization::GetText(mType + (mQuantityDefaulted ? L"_singular" : L"") + L"_rule");
    const std::wstring item = Localization::GetText(mItem + suffix + (mQuantity == 1 ? L"" : L"_plural"));
    text = ReplaceAll(text, L"[amount]", FormatString(L"%d", mAmount));
    text = ReplaceAll(text, L"[quantity]", FormatString(L"%d", mQuantity));
    return ReplaceAll(text, L"[item]", item);
}

LevelStats::LevelStats()
{
    Load("levels.xml");
}

void LevelStats::HandleElementStart(const std::wstring& name)
{
    std::vector<LevelDefinition>& levels = gLevelDefinitions();
    if (name == L"level") {
        LevelDefinition level;
        level.mTime = GetAttributeInt(L"time");
        level.mExpert = GetAttributeInt(L"expert");
        level.mCash = GetAttributeInt(L"cash");
        double workers = 0;
        ParseDouble(GetAttribute(L"workers"), &workers);
        level.mWorkers = TruncateToInt(workers);
        level.mIntroIcon = GetAttribute(L"intro-icon");
        levels.push_back(std::move(level));
        // Appending may move the vector's elements, so the pointer is taken again after each new
        // level.
        mCurrentLevel = &levels.back();
        return;
    }
    if (!mCurrentLevel)
        return;
    if (name == L"disable") {
        mCurrentLevel->mDisabledFeatures.insert(GetAttribute(L"feature"));
    } else if (name == L"sell" || name == L"cash" || name == L"buy" || name == L"own" || name == L"achieve" ||
               name == L"do") {
        GoalDefinition goal;
        goal.mType = name;
        goal.mKind = L"type";
        // The first attribute with a value wins, so "stall" beats "commodity". With none, the kind
        // stays "type" and the item stays empty.
        for (const wchar_t* kind : {L"stall", L"commodity", L"worker", L"action", L"type"}) {
            const std::wstring& value = GetAttribute(kind);
            if (!value.empty()) {
                goal.mKind = kind;
                goal.mItem = value == L"any" ? std::wstring(kind) : value;
                break;
            }
        }
        goal.mAmount = GetAttributeInt(L"amount");
        // An amount of 500 without a quantity gives quantity 0; neither of them gives quantity 1
        // and marks it as defaulted. A written quantity is taken as it is, even 0.
        goal.mQuantityDefaulted = goal.mAmount == 0 && !HasAttribute(L"quantity");
        if (HasAttribute(L"quantity"))
            goal.mQuantity = GetAttributeInt(L"quantity");
        else
            goal.mQuantity = goal.mQuantityDefaulted ? 1 : 0;
        mCurrentLevel->mGoals.push_back(std::move(goal));
    } else if (name == L"requires") {
        if (mCurrentLevel->mGoals.empty())
            return;
        // The file counts goals from 1; the lowest int wraps instead of overflowing.
        const int goal = GetAttributeInt(L"goal");
        mCurrentLevel->mGoals.back().mRequires.push_back(static_cast<int>(static_cast<int64_t>(goal) - 1));
    }
}

MyLocalization::MyLocalization()
{
    Load("localization.xml");
}

void MyLocalization::HandleElementStart(const std::wstring& name)
{
    if (name == L"level")
        ++mLevelCounter;
    else
        Localization::HandleElementStart(name);
}

void MyLocalization::HandleElementEnd(const std::wstring&)
{
}

void MyLocalization::HandleText(const std::wstring& text)
{
    // The key is changed before the base class gets the text: "intro" in the third level becomes
    // "level2_intro". The new key matches none of the four names, so it cannot be prefixed twice.
    if (mPendingKey == L"intro" || mPendingKey == L"complete" || mPendingKey == L"expert" || mPendingKey == L"fail")
        mPendingKey = FormatString(L"level%d_%s", mLevelCounter, mPendingKey.c_str());
    Localization::HandleText(text);
}
