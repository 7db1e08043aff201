/*
 * Runs the scoring side of a level: the cash, the goals and the clock, and draws them along the
 * top of the screen. Goal events and cash changes update a goal's status and go through
 * OnGoalChanged to RefreshGoals, which reveals goals whose requirements are met and ends the level
 * once all are complete. A goal met during play starts an animation whose later signal marks it as
 * celebrated, and the drawing depends on that mark. OnUpdate counts the clock down and ends the
 * level as lost when a timed one runs out. Once mLevelOver is set, events, cash and sounds are
 * ignored.
 */
#include "game/world/Hud.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "animation/Animation.h"
#include "animation/NumericalTextWidget.h"
#include "animation/OverlayAnimation.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "base/TemplateFormat.h"
#include "game/world/Grid.h"
#include "game/world/InteractiveMenu.h"
#include "game/world/LevelDefinition.h"
#include "game/world/PlayerProgress.h"
#include "game/world/Toolbar.h"
#include "game/world/WorldImages.h"
#include "graphics/Color.h"
#include "graphics/Font.h"
#include "graphics/Fonts.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/Constants.h"
#include "resources/Localization.h"
#include "shell/GameApp.h"
#include "shell/VeltoAppBase.h"

PlayerProgressHooks gPlayerProgress;

namespace {

Font* FindFontNamed(const std::wstring& name)
{
    // Uses find, since indexing the map would add an entry for a missing name. Callers get null
    // and leave the text out.
    auto it = gFontMap().find(name);
    return it == gFontMap().end() ? nullptr : it->second;
}

int ImageWidth(const Image* image)
{
    return image ? image->GetWidth() : 0;
}

int ImageHeight(const Image* image)
{
    return image ? image->GetHeight() : 0;
}

// a * b / c in 64 bits, each division rounding toward zero, clamped to int.
int ScaleToward0(int a, int b, int c)
{
    if (c == 0)
        return 0;
    // The product of two ints fits in 64 bits, but the quotient may not fit an int, hence the
    // clamp. Examples: 200 * 45 / 60 gives 150, and -7 * 1 / 2 gives -3.
    const int64_t value = int64_t(a) * int64_t(b) / int64_t(c);
    return int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

const LevelDefinition& LevelAt(int level)
{
    // A level number out of range gets an empty definition with static lifetime, so the returned
    // reference stays valid and such a level simply has no goals.
    static const LevelDefinition none;
    const std::vector<LevelDefinition>& levels = gLevelDefinitions();
    return level >= 0 && size_t(level) < levels.size() ? levels[size_t(level)] : none;
}

int GoalPlaceX(int index)
{
    // Matches where Draw puts the goal in its single row, so the animations land on it. With
    // goal_x 100 and goal_dx 150, index 2 is at 400.
    const int64_t x =
        int64_t(gIntConstantMap().Get(L"goal_x")) + int64_t(gIntConstantMap().Get(L"goal_dx")) * int64_t(index);
    return int(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

bool GridFeatureEnabled(const wchar_t* feature)
{
    // With no grid every feature counts as enabled, so the clock is not held back by a missing
    // one.
    return !gGrid || gGrid->IsFeatureEnabled(feature);
}

}  // namespace

std::wstring FormatPopulation(const std::wstring& populationTemplate, int customers)
{
    std::wstring text;
    // The template comes from the localized texts, so its shape is checked before it is filled in.
    // One that does not fit falls back to the bare number.
    if (TemplateFits(populationTemplate, {TemplateValue::Int}) &&
        FormatTemplate(populationTemplate, {customers}, &text))
        return text;
    static std::set<std::wstring> logged;
    // Draw calls this each time, so a bad template is logged once and remembered.
    if (logged.insert(populationTemplate).second)
        Log(L"Population: the template \"" + populationTemplate + L"\" does not take one integer; the number is shown");
    return std::to_wstring(customers);
}

Hud::Hud(InteractiveMenu* owner, int level)
    : PassiveWidget(0, 0, FindWorldImage(L"tophud"), false), mLevel(level), mOwner(owner)
{
    mGoalCompleteImage = FindWorldImage(L"goal_complete");
    mGoalIncompleteImage = FindWorldImage(L"goal_incomplete");
    mMoneyImage = FindWorldImage(L"Money");
    mClockImage = FindWorldImage(L"Clock");
    mPopulationImage = FindWorldImage(L"Population");
    mWarningTime = gIntConstantMap().Get(L"warning_time");

    const LevelDefinition& definition = LevelAt(level);
    ProfileState* state = GetPlayerProgress();
    mUntimed = state ? state->mUntimed : false;
    // The profile's cash is overwritten with the level's starting sum, before the handle below is
    // bound to it.
    if (state)
        state->mCash = definition.mCash;
    // In untimed play the expert time is the length of the clock, and running out does not lose
    // the level.
    mTimerStart = mTimer = mUntimed ? definition.mExpert : definition.mTime;

    for (const GoalDefinition& goal : definition.mGoals) {
        GoalStatus status;
        status.mText = goal.GetText(true);
        status.mDisplayText = status.mText;
        // A goal with no requirements is visible from the start; the others wait for RefreshGoals.
        status.mRevealed = goal.mRequires.empty();
        // Points into the shared level definitions, which therefore must not be reallocated while
        // this object is in use.
        status.mDefinition = &goal;
        mGoalStatuses.push_back(status);
    }

    mTimerEmptyImage = FindWorldImage(L"TimerEmpty");
    mTimerImage = FindWorldImage(L"TimerGreen");
    if (mUntimed) {
        mExpertThreshold = 1;
    } else {
        // The clock counts down, so the expert time is turned into time remaining. With 6000 in
        // all and an expert time of 4000 the threshold is 2000, and a bar 120 wide has its mark
        // centred at 40.
        mExpertThreshold = int(std::clamp<int64_t>(int64_t(mTimer) - definition.mExpert, INT32_MIN, INT32_MAX));
        // A clock without a length has no place for the mark (and nothing to divide by).
        if (mTimerStart > 0) {
            mExpertIconImage = FindWorldImage(L"TimerExpertMark");
            mExpertIconX = ScaleToward0(ImageWidth(mTimerImage), mExpertThreshold, mTimerStart) -
                           ImageWidth(mExpertIconImage) / 2;
        }
    }

    // The handle refers to the cash variable itself, so the number on screen follows it without
    // being told. Without a profile it is bound to mNoCash.
    mCashHandle = std::make_unique<LiveIntHandle>(state ? &state->mCash : &mNoCash);
    AddWidget(new NumericalTextWidget(138, 39, 1, L"bold3", Localization::GetText(L"hud_money"),
                                      mCashHandle->GetHandle(), 5));
    // Adds nothing, but checks a cash goal against the starting sum, so one already met is
    // complete from the outset.
    AddCash(0);
}

Hud::~Hud() = default;

void Hud::ReportGoalEvent(const std::wstring& type, const std::wstring& item, const std::wstring& kind, int count)
{
    if (mLevelOver)
        return;
    for (size_t i = 0; i < mGoalStatuses.size(); ++i) {
        GoalStatus& status = mGoalStatuses[i];
        const GoalDefinition* goal = status.mDefinition;
        // A goal whose item equals its kind accepts every item of that kind: kind and item both
        // "commodity" count any commodity event. Events reported while a goal is still hidden are
        // not credited to it.
        if (!status.mRevealed || !goal || goal->mType != type || goal->mKind != kind ||
            (goal->mItem != item && goal->mItem != goal->mKind))
            continue;
        status.mProgress = int(std::clamp<int64_t>(int64_t(status.mProgress) + count, INT32_MIN, INT32_MAX));
        const bool wasComplete = status.mComplete;
        // Worked out afresh each time, so a negative count can make a completed goal incomplete
        // again.
        status.mComplete = status.mProgress >= goal->mQuantity;
        // The number is shown while a goal is partly done; at zero and on completion the text is
        // empty.
        status.mProgressText =
            status.mProgress != 0 && !status.mComplete ? std::to_wstring(status.mProgress) : std::wstring();
        OnGoalChanged(int(i), wasComplete);
    }
}

void Hud::AddCash(int delta)
{
    if (mLevelOver)
        return;
    ProfileState* state = GetPlayerProgress();
    int cash = 0;
    if (state) {
        state->mCash = int(std::clamp<int64_t>(int64_t(state->mCash) + delta, INT32_MIN, INT32_MAX));
        cash = state->mCash;
    }
    // Income alone makes a sound and adds to the grid's total; spending lowers the cash and leaves
    // that total as it was.
    if (delta > 0) {
        if (auto* app = dynamic_cast<GameApp*>(gAppBase))
            app->PlayNamedSound(L"cash");
        if (gGrid)
            gGrid->mTotalMoney = int(std::min<int64_t>(int64_t(gGrid->mTotalMoney) + delta, INT32_MAX));
    }
    if (gToolbar)
        gToolbar->Restart();
    for (size_t i = 0; i < mGoalStatuses.size(); ++i) {
        GoalStatus& status = mGoalStatuses[i];
        if (!status.mDefinition || status.mDefinition->mType != L"cash")
            continue;
        const bool wasComplete = status.mComplete;
        // Follows the current cash both ways. With an amount of 500, reaching 520 completes the
        // goal and spending 50 undoes it at 470.
        status.mComplete = cash >= status.mDefinition->mAmount;
        OnGoalChanged(int(i), wasComplete);
        // The first cash goal in the list is the one that is judged.
        break;
    }
}

void Hud::RefundCash(int amount)
{
    // Repeats the conditions under which AddCash adds to the total, and is worked out beforehand
    // because AddCash can end the level through the goals. A refund of 50 on a total of 900 goes
    // to 950 and back to 900, so it does not count as income.
    const bool counted = amount > 0 && !mLevelOver && gGrid;
    AddCash(amount);
    if (counted)
        gGrid->mTotalMoney = int(std::max<int64_t>(int64_t(gGrid->mTotalMoney) - amount, INT32_MIN));
}

void Hud::PlaySound(const std::wstring& name)
{
    if (mLevelOver)
        return;
    if (auto* app = dynamic_cast<GameApp*>(gAppBase))
        app->PlayNamedSound(name);
}

std::set<std::wstring> Hud::GetWantedCommodities()
{
    // The set is rebuilt on demand after RefreshGoals has marked it stale, so repeated calls
    // between goal changes cost no more than a copy.
    if (mWantedDirty) {
        mWantedCommodities.clear();
        for (const GoalStatus& status : mGoalStatuses)
            if (status.mRevealed && !status.mComplete && status.mDefinition &&
                status.mDefinition->mKind == L"commodity")
                mWantedCommodities.insert(status.mDefinition->mItem);
        mWantedDirty = false;
    }
    return mWantedCommodities;
}

void Hud::OnGoalChanged(int index, bool wasComplete)
{
    GoalStatus& status = mGoalStatuses[size_t(index)];
    // The caller has already stored the new completion state, and wasComplete holds the old one.
    // Comparing them starts the celebration on the change itself, not again on each later event.
    if (status.mComplete && !wasComplete) {
        if (gGrid && gGrid->mReady && mParent) {
            auto* animation = new AnimationWidget(L"goal_reached", 0, 0, true);
            animation->mFlagsMod.mAddFlags |= WidgetFlags::Update;
            animation->SetVariableInt(L"goal-x", GoalPlaceX(index));
            // This text comes back through AnimationSignal, which reads the goal's index from it:
            // "highlight-2" stands for the third goal.
            animation->SetVariable(L"goal-message", L"highlight-" + std::to_wstring(index));
            Font* font = FindFontNamed(L"bold2");
            animation->SetVariableInt(L"goal-text-width", font ? font->StringWidth(status.mDisplayText) : 0);
            Listen(animation);
            mParent->AddWidget(animation);
        } else {
            // Met during setup: nothing is on screen yet to show it.
            status.mCelebrated = true;
        }
    } else if (!status.mComplete && wasComplete) {
        // Drops the mark, so the goal is drawn as open and can be celebrated again when it is next
        // met.
        status.mCelebrated = false;
    }
    RefreshGoals();
}

void Hud::RefreshGoals()
{
    MarkDirty();
    mWantedDirty = true;
    bool allComplete = true;
    const int level = mLevel;
    for (size_t i = 0; i < mGoalStatuses.size(); ++i) {
        GoalStatus& status = mGoalStatuses[i];
        // Hidden goals count too, so a level cannot be won while one of them is incomplete.
        allComplete = allComplete && status.mComplete;
        if (status.mRevealed || !status.mDefinition)
            continue;
        bool ready = true;
        // All required goals must be complete at this moment. An index outside the list counts as
        // not met, which keeps the goal hidden. Once revealed, a goal stays so even if a
        // requirement is undone later.
        for (int required : status.mDefinition->mRequires)
            if (required < 0 || size_t(required) >= mGoalStatuses.size() ||
                !mGoalStatuses[size_t(required)].mComplete)
                ready = false;
        if (!ready)
            continue;
        status.mRevealed = true;
        if (mParent) {
            auto* overlay = new OverlayAnimation(L"new_goal");
            overlay->SetVariable(L"x", std::to_wstring(GoalPlaceX(int(i))));
            // Both numbers start from 1 in the text's name: level 0 and goal index 2 give
            // newgoal_1_3.
            overlay->SetVariable(L"text", FormatString(L"newgoal_%d_%d", level + 1, int(i) + 1));
            mParent->AddWidget(overlay);
        }
    }
    if (!allComplete)
        return;
    // A level won while it is being set up ends once its grid is ready (see OnUpdate).
    if (gGrid && gGrid->mReady)
        EndLevel(true);
    else
        mEndPending = true;
}

void Hud::OnUpdate()
{
    PassiveWidget::OnUpdate();
    // Comes before the clock, so a win held back from setup is dealt with before the time can run
    // out in the same update.
    if (mEndPending && !mLevelOver && gGrid && gGrid->mReady) {
        mEndPending = false;
        EndLevel(true);
    }
    if (!mTimerStarted || mLevelOver || !GridFeatureEnabled(L"timer") || mTimer <= 0)
        return;
    --mTimer;
    MarkDirty();
    // Untimed play leaves here, so it gets no red bar, no warning and no loss; at 0 the bar just
    // turns gray.
    if (mUntimed) {
        if (mTimer == 0)
            mTimerImage = FindWorldImage(L"TimerGray");
        return;
    }
    // The flag makes this a single image change. With a threshold of 2000 the bar turns red at
    // 1999.
    if (!mTimerRed && mTimer < mExpertThreshold) {
        mTimerRed = true;
        mTimerImage = FindWorldImage(L"TimerRed");
    }
    // Testing for equality is enough because the clock falls by exactly 1 at a time, and it makes
    // the warning play once.
    if (mTimer == mWarningTime && GridFeatureEnabled(L"time-warning")) {
        mWarningAnimation = new AnimationWidget(L"time_warning", 0, 0, true);
        AddWidget(mWarningAnimation);
    }
    if (mTimer == 0)
        EndLevel(false);
}

void Hud::RemoveWidget(Widget* child)
{
    // Forgets the warning before the base class takes it out, so no pointer to a removed child is
    // kept.
    if (child && child == mWarningAnimation)
        mWarningAnimation = nullptr;
    PassiveWidget::RemoveWidget(child);
}

void Hud::Draw(Graphics* g)
{
    PassiveWidget::Draw(g);
    if (mMoneyImage)
        g->DrawImage(mMoneyImage, 20, 39);
    if (mPopulationImage)
        g->DrawImage(mPopulationImage, 20, 64);

    if (Font* font = FindFontNamed(L"bold3")) {
        g->SetFont(font);
        g->SetColor(Color(255, 255, 255));
        const std::wstring text =
            FormatPopulation(Localization::GetText(L"hud_population"), gGrid ? gGrid->mCustomers : 0);
        g->WriteString(text, 138, 66 + font->GetAscent(), -1, 1);
    }

    if (mClockImage)
        g->DrawImage(mClockImage, 20, 90);
    if (mTimerEmptyImage)
        g->DrawImage(mTimerEmptyImage, 48, 96);
    if (mTimerImage) {
        const int width = ImageWidth(mTimerImage);
        // An expired untimed clock is drawn as a full gray bar, not as an empty one.
        const int shown = mUntimed && mTimer == 0 ? mTimerStart : mTimer;
        // Cuts the image off on the right instead of squeezing it: 1500 left of 6000 shows 37 of
        // 150 pixels. A clock without a length shows the full bar and avoids dividing by zero.
        const int fill = mTimerStart > 0 ? std::clamp(ScaleToward0(width, shown, mTimerStart), 0, width) : width;
        g->DrawImage(mTimerImage, 48, 96, Rect(0, 0, fill, ImageHeight(mTimerImage)));
    }
    if (!mUntimed && mExpertIconImage)
        g->DrawImage(mExpertIconImage, 48 + mExpertIconX,
                     96 + (ImageHeight(mTimerImage) - ImageHeight(mExpertIconImage)) / 2);

    DrawGoals(g, L"bold2", L"bold2_highlight", true, gIntConstantMap().Get(L"goal_x"),
              gIntConstantMap().Get(L"goal_y"), gIntConstantMap().Get(L"goal_dx"), 0, 1);
}

void Hud::DrawGoals(Graphics* g, const std::wstring& font, const std::wstring& highlightFont, bool celebrate, int x,
                    int y, int dx, int dy, int rows)
{
    // Keeps the division and remainder below valid when rows is 0 or negative.
    rows = std::max(rows, 1);
    Font* plainFont = FindFontNamed(font);
    Font* brightFont = FindFontNamed(highlightFont);
    Font* numberFont = FindFontNamed(L"bold1");
    const int boxHeight = ImageHeight(mGoalIncompleteImage);
    const int offset = gIntConstantMap().Get(L"unchecked_number_offset");
    for (size_t i = 0; i < mGoalStatuses.size(); ++i) {
        const GoalStatus& status = mGoalStatuses[i];
        if (!status.mRevealed)
            continue;
        // Goals fill a column from top to bottom before the next one starts: with 3 rows, index 4
        // is in column 1, row 1. Hidden goals keep their place, so the others do not shift when
        // one appears.
        const int64_t column = int64_t(i) / rows;
        const int64_t row = int64_t(i) % rows;
        const int px = int(std::clamp<int64_t>(x + column * dx, INT32_MIN, INT32_MAX));
        const int py = int(std::clamp<int64_t>(y + row * dy, INT32_MIN, INT32_MAX));

        // With celebrate set, a completed goal stays in the plain font until its animation has
        // signalled; without it, completion shows at once.
        const bool bright = status.mCelebrated || (!celebrate && status.mComplete);
        Font* textFont = bright ? brightFont : plainFont;
        g->SetColor(Color(255, 255, 255));

        Image* box = nullptr;
        // A goal that is complete but not yet celebrated gets no box, which leaves its place free
        // while the goal_reached animation plays.
        if (celebrate)
            box = status.mCelebrated ? mGoalCompleteImage : status.mComplete ? nullptr : mGoalIncompleteImage;
        else
            box = status.mComplete ? mGoalCompleteImage : mGoalIncompleteImage;
        if (box)
            g->DrawImage(box, px, py);

        if (textFont) {
            g->SetFont(textFont);
            // The width of the unchecked box is used in every state, so the text does not move
            // when the box changes or is left out.
            g->DrawString(status.mDisplayText, px + ImageWidth(mGoalIncompleteImage) + 5,
                          py + (textFont->GetAscent() + boxHeight) / 2 - 1);
        }
        if (!status.mProgressText.empty() && numberFont) {
            g->SetFont(numberFont);
            g->WriteString(status.mProgressText, px + offset, py + (numberFont->GetAscent() + boxHeight) / 2 - 1, -1,
                           0);
            if (textFont)
                g->SetFont(textFont);
        }
    }
}

void Hud::AnimationSignal(int widgetId, const std::wstring& message)
{
    PassiveWidget::AnimationSignal(widgetId, message);
    if (message == L"won") {
        if (mOwner)
            mOwner->ShowLevelComplete();
        return;
    }
    static const std::wstring kHighlight = L"highlight-";
    // The message must be longer than the prefix, so that there is something left to read as a
    // number.
    if (message.size() <= kHighlight.size() || message.compare(0, kHighlight.size(), kHighlight) != 0)
        return;
    int index = -1;
    if (!ParseInt(message.substr(kHighlight.size()), &index) || index < 0 || size_t(index) >= mGoalStatuses.size())
        return;
    GoalStatus& status = mGoalStatuses[size_t(index)];
    // Checked again because the goal may have been undone while its animation played, for instance
    // by spending the cash it asked for.
    if (status.mComplete) {
        status.mCelebrated = true;
        MarkDirty();
    }
}
