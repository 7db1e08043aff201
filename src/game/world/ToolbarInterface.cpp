/*
 * Gives panel scripts their own commands and lets a panel be rebuilt from its script without
 * disturbing what the player is looking at. RunCustomCommand reads the current command's
 * attributes and either creates buttons, meters and goal lists or publishes facts of the game as
 * script variables. Buttons are recorded in mButtons as well as in the base's maps by name and by
 * widget id, and meters in mNamedWidgets. Restart uses these records to carry the hovered button
 * and matching meters over into the new run, so the maps must stay in step.
 */
#include "game/world/Toolbar.h"

#include <utility>
#include <vector>

#include "animation/LiveValues.h"
#include "animation/ScriptObjectSupport.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "base/TemplateFormat.h"
#include "game/world/ConstructionActions.h"
#include "game/world/FormatMoney.h"
#include "game/world/GameData.h"
#include "game/world/GoalTracker.h"
#include "game/world/Grid.h"
#include "game/world/GridDefinition.h"
#include "game/world/GridItem.h"
#include "game/world/Stall.h"
#include "graphics/Image.h"
#include "resources/AssetIds.h"
#include "resources/Constants.h"
#include "resources/Localization.h"
#include "widgets/WidgetManager.h"

namespace {

// Above every button a script makes, so the kept button stays under the pointer.
constexpr int kKeptButtonDepth = 1073741824;

std::wstring Localized(const wchar_t* key)
{
    return Localization::GetText(key);
}

std::wstring WithInt(const std::wstring& localizedTemplate, int value)
{
    return FormatTemplateOrLiteral(localizedTemplate, {value});
}

std::wstring WithText(const std::wstring& localizedTemplate, const std::wstring& value)
{
    return FormatTemplateOrLiteral(localizedTemplate, {value});
}

}  // namespace

ToolbarInterface::ToolbarInterface(const std::wstring& scriptName) : AnimationWidget(scriptName, 0, 0, true) {}

ToolbarInterface::~ToolbarInterface() = default;

void ToolbarInterface::RefreshItem(int itemId)
{
    if (mShownItemId == itemId || mRefreshAll)
        Restart();
}

void ToolbarInterface::Reset() {}

bool ToolbarInterface::RestartIfPlaying(const std::wstring& name)
{
    return AnimationWidget::RestartIfPlaying(name);
}

void ToolbarInterface::RemoveObjects(bool clearVariables)
{
    AnimationWidget::RemoveObjects(clearVariables);
    mButtons.clear();
    // The map is emptied before the widgets leave, so nothing that runs during a removal can find
    // a widget already gone through it.
    auto named = std::exchange(mNamedWidgets, {});
    for (auto& [key, widget] : named)
        widget->RemoveSelf();
    // A reset that keeps the variables also keeps the shown item, so RefreshItem still restarts
    // this panel for it.
    if (clearVariables) {
        mShownItemId = -1;
        mRefreshAll = false;
    }
}

// Works by building anew and swapping: old widgets are set aside, the script creates fresh ones,
// and where an old and a fresh one match, the old one takes the fresh one's place.
void ToolbarInterface::Restart()
{
    // 1. The meters step aside, detached but alive.
    std::map<std::wstring, Widget*> savedNamed = std::exchange(mNamedWidgets, {});
    // The exchange left mNamedWidgets empty, so a RemoveObjects during the rebuild cannot reach
    // these widgets. From here until step 4 this function alone is responsible for them.
    for (auto& [key, widget] : savedNamed)
        widget->RemoveSelfNoDelete();

    // 2. The button under the pointer is kept out of the rebuild.
    ScriptButton saved;
    ButtonWidget* savedWidget = nullptr;
    if (ScriptButton* active = FindActiveButton()) {
        // Copied before the erasures below, since the found record may live in one of the maps
        // they change.
        saved = *active;
        savedWidget = saved.mButton;
        savedWidget->mDepth = kKeptButtonDepth;
        auto named = mButtonsByName.find(saved.mId);
        // A later button may have taken the same name; the widget id shows whether the entry is
        // still this button's.
        if (named != mButtonsByName.end() && named->second.mWidgetId == saved.mWidgetId)
            mButtonsByName.erase(named);
        // Out of this map, the kept button also cannot be found as its own twin in step 5.
        mButtonsById.erase(saved.mWidgetId);
    }

    // 3. The script again from its first command.
    AnimationWidget::Restart();

    // 4. A meter rebuilt under its key with its image keeps the old one's shown fill.
    for (auto& [key, old] : savedNamed) {
        auto rebuilt = mNamedWidgets.find(key);
        auto* oldMeter = dynamic_cast<PassiveWidget*>(old);
        auto* newMeter = rebuilt == mNamedWidgets.end() ? nullptr : dynamic_cast<PassiveWidget*>(rebuilt->second);
        // The same key is not enough: the fresh meter must be in the tree and show the same
        // mImage. Otherwise the fresh one stays and the old one is deleted.
        if (oldMeter && newMeter && newMeter->mParent && oldMeter->mImage == newMeter->mImage) {
            WidgetContainer* parent = newMeter->mParent;
            // The old meter joins the parent before the fresh one leaves, because the fresh one
            // marks the place in the drawing order. The map entry must then follow, or it would
            // point to the removed meter.
            parent->AddWidget(old);
            parent->PutBehind(old, newMeter);
            newMeter->RemoveSelf();
            rebuilt->second = old;
        } else {
            // Detached in step 1, the old widget has no parent to delete it. This also covers
            // meters the script no longer makes.
            delete old;
        }
    }

    // 5. The kept button takes the place of its twin, or leaves.
    if (!savedWidget)
        return;
    ScriptButton* twin = nullptr;
    // The twin is another widget with another id, so it is recognised by equal position and equal
    // target. A button the script now places elsewhere has no twin.
    for (auto& [id, button] : mButtonsById) {
        Widget* widget = FindLiveWidget(id);
        if (widget && widget->mX == savedWidget->mX && widget->mY == savedWidget->mY &&
            button.mTarget == saved.mTarget) {
            twin = &button;
            break;
        }
    }
    // A twin that has become locked or unlocked, or has another image, must show its new state, so
    // then the fresh button stays and the kept one leaves.
    if (twin && twin->mButton && twin->mButton->mDisabled == savedWidget->mDisabled &&
        twin->mButton->mNormalImage == savedWidget->mNormalImage && twin->mButton->mParent) {
        // Button and id are copied out because erasing the record below leaves twin dangling.
        ButtonWidget* fresh = twin->mButton;
        const int freshId = twin->mWidgetId;
        // Ends the temporary top depth from step 2, so the button sorts like the one it replaces.
        savedWidget->mDepth = fresh->mDepth;
        fresh->mParent->PutInFront(savedWidget, fresh);
        mButtonsById.erase(freshId);
        mButtonsById[saved.mWidgetId] = saved;
        mButtonsByName.insert_or_assign(saved.mId, saved);
        // The rebuild stored the fresh button here under its script id; the entry has to point to
        // the kept one before the fresh one is removed.
        for (auto& [id, widget] : mButtons)
            if (widget == fresh)
                widget = savedWidget;
        fresh->RemoveSelf();
        // The pointer has not moved, so the entry is replayed by hand for the rebuilt panel.
        OnButtonEnter(saved.mWidgetId);
    } else {
        savedWidget->RemoveSelf();
        // With the kept button gone, something else may lie under the resting pointer, so the
        // manager has to look again.
        if (mWidgetManager)
            mWidgetManager->RefreshMouseOver();
    }
}

int ToolbarInterface::RunCustomCommand(const ScriptCommand& command)
{
    // Applies to each command that arrives here: one with this attribute runs only while something
    // prevents buying the named upgrade, such as too little cash. Otherwise it counts as handled
    // and the script goes on.
    if (HasAttribute(L"stall-unavailable") && ListUpgradeReasonsByName(GetAttribute(L"stall-unavailable")).empty())
        return kCommandHandledContinue;

    const std::wstring& name = command.mName;
    if (name == L"reset") {
        RemoveObjects(GetAttributeBoolOr(L"parameters", true));
        return kCommandHandledContinue;
    }
    if (name == L"toolbar") {
        AddToolbarButton();
        return kCommandHandledContinue;
    }
    if (name == L"meter") {
        // The attribute serves twice, as map key and, read as a number, as the live-value handle.
        // A meter that Restart keeps under its key therefore goes on watching the same value.
        const std::wstring key = GetAttribute(L"value");
        auto* meter = new Meter(ScriptInt(*this, L"x"), ScriptInt(*this, L"y"), GetAttributeInt(L"value"),
                                ScriptNamedImage(*this, L"base"), ScriptNamedImage(*this, L"front"));
        // The lookup creates a null entry for a new key; a second meter on the same value replaces
        // the first.
        if (Widget* former = mNamedWidgets[key])
            former->RemoveSelf();
        mNamedWidgets[key] = meter;
        AddWidget(meter);
        return kCommandHandledContinue;
    }
    if (name == L"goals") {
        GoalTracker* tracker = gGrid ? gGrid->mGoalTracker : nullptr;
        if (!tracker) {
            Log(L"Panel goals: no level");
            return kCommandHandledContinue;
        }
        RegisterObject(GetAttribute(L"id"),
                       new GoalList(tracker, GetAttribute(L"font"), GetAttribute(L"font-highlight"),
                                    ScriptInt(*this, L"x"), ScriptInt(*this, L"y"), ScriptInt(*this, L"dx"),
                                    ScriptInt(*this, L"dy"), GetAttributeIntOr(L"rows", 1)));
        return kCommandHandledContinue;
    }
    if (name == L"load-generic") {
        // Reset does nothing in a plain panel, while Toolbar's override clears the objects and
        // plays "toolbar". The run stops here because its script may just have been replaced.
        Reset();
        return kCommandHandledStop;
    }
    if (name == L"get-level-info") {
        // The grid's level comes first, then the toolbar's, then 0. Levels count from 0 but are
        // shown from 1, so level 4 reads as 5.
        const int level = gGrid ? gGrid->mLevel : gToolbar ? gToolbar->mLevel : 0;
        SetVariable(L"level-number", WithInt(Localized(L"hud_level_number"), level + 1));
        if (gGrid && gGrid->mGridDefinition)
            SetVariable(L"level-name", WithText(Localized(L"hud_level_name"),
                                                Localization::GetText(gGrid->mGridDefinition->mBackground)));
        return kCommandHandledContinue;
    }
    if (name == L"get-grid-info") {
        if (gGrid)
            gGrid->SetInfoVariables(this);
        return kCommandHandledContinue;
    }
    if (name == L"get-worker-info") {
        SetVariable(L"price", WithText(Localized(L"item_price"), FormatMoney(AddWorker::GetPrice())));
        return kCommandHandledContinue;
    }
    if (name == L"get-info") {
        const int object = GetAttributeInt(L"object");
        if (auto* item = dynamic_cast<GridItem*>(FindLiveWidget(object)))
            item->SetInfoVariables(this);
        else
            Log(FormatString(L"Panel get-info: no item %d", object));
        return kCommandHandledContinue;
    }
    if (name == L"get-trashcan-info") {
        SetVariable(L"price",
                    WithText(Localized(L"item_price"), FormatMoney(Constants::GetInt(L"trashcan_price"))));
        return kCommandHandledContinue;
    }
    if (name == L"get-stall-info") {
        SetStallInfo();
        return kCommandHandledContinue;
    }
    return kCommandNotHandled;
}

void ToolbarInterface::SetStallInfo()
{
    const std::wstring name = GetAttribute(L"name");
    GameData& data = gGameData();
    // Searching with find adds no entry for an unknown name; the default reference used instead
    // still has to pass the range checks below.
    auto found = data.mUpgradeIndex.find(name);
    const UpgradeRef ref = found == data.mUpgradeIndex.end() ? UpgradeRef{} : found->second;
    if (ref.mStallIndex < 0 || ref.mStallIndex >= static_cast<int>(data.mStallTypes.size())) {
        Log(FormatString(L"Panel get-stall-info: no stall %s", name.c_str()));
        return;
    }
    const StallType& type = data.mStallTypes[ref.mStallIndex];
    // Both checks come before the first SetVariable, so a failed lookup leaves the panel's
    // variables as they were.
    if (ref.mUpgradeIndex < 0 || ref.mUpgradeIndex >= static_cast<int>(type.mUpgrades.size())) {
        Log(FormatString(L"Panel get-stall-info: no upgrade %s", name.c_str()));
        return;
    }
    const StallUpgrade& upgrade = type.mUpgrades[ref.mUpgradeIndex];
    SetVariable(L"stall-group-name", type.mName);
    SetVariableInt(L"stall-available", gGrid && gGrid->IsFeatureEnabled(name) ? 1 : 0);
    SetVariable(L"price", WithInt(Localization::GetText(GetAttribute(L"price-string")), upgrade.mPrice));
    SetVariable(L"description", name + L"_info");
    SetVariableInt(L"stall-has-appeal", upgrade.mAppeal != 0 ? 1 : 0);
    SetVariable(L"appeal", WithInt(Localized(L"item_appeal"), upgrade.mAppeal));
    SetVariableInt(L"stall-outputs", static_cast<int>(upgrade.mOutputs.size()));
    // Two outputs give "stall-outputs" 2 with output-0, output-1 and a price for each; an output
    // that is no known commodity is priced at 0.
    for (size_t i = 0; i < upgrade.mOutputs.size(); ++i) {
        const std::wstring& output = upgrade.mOutputs[i];
        SetVariable(FormatString(L"output-%d", int(i)), output);
        auto commodity = data.mCommodities.find(output);
        SetVariable(FormatString(L"output-%d-price", int(i)),
                    FormatMoney(commodity == data.mCommodities.end() ? 0 : commodity->second.mPrice));
    }
    SetVariableInt(L"stall-inputs", static_cast<int>(upgrade.mInputs.size()));
    for (size_t i = 0; i < upgrade.mInputs.size(); ++i)
        SetVariable(FormatString(L"input-%d", int(i)), upgrade.mInputs[i]);
    // Counts every upgrade of the type, enabled or not. Stall::SetInfoVariables writes the same
    // variable as the last enabled index plus one, so whichever command ran last decides its
    // meaning.
    SetVariableInt(L"stall-upgrades", static_cast<int>(type.mUpgrades.size()));
    for (size_t i = 0; i < type.mUpgrades.size(); ++i)
        SetVariable(FormatString(L"upgrade-%d", int(i)), type.mUpgrades[i].mName);
}

void ToolbarInterface::AddToolbarButton()
{
    const std::wstring type = GetAttribute(L"type");
    const int x = ScriptInt(*this, L"x");
    const int y = ScriptInt(*this, L"y");
    ToolbarButton* button = nullptr;
    if (!type.empty())
        button = new ToolbarButton(x, y, type, GetAttribute(L"text"), true);
    else
        button = new ToolbarButton(GetAttribute(L"text").empty() ? std::wstring() : Localization::GetText(GetAttribute(L"text")), x, y,
                                   ScriptNamedImage(*this, L"image"), nullptr, nullptr, nullptr);

    const std::wstring& align = GetAttribute(L"align");
    // Alignment needs the finished button's size, hence the move after construction. With x 100
    // and width 40, "right" gives left 60; with y 50 and height 20, "center" gives top 40 and
    // "bottom" 30.
    const int left = align == L"right" ? x - button->mWidth : x;
    const std::wstring& valign = GetAttribute(L"valign");
    const int top = valign == L"center" ? y - button->mHeight / 2 : valign == L"bottom" ? y - button->mHeight : y;
    button->Move(static_cast<float>(left), static_cast<float>(top));

    if (HasAttribute(L"font"))
        button->SetFont(ScriptNamedFont(*this, L"font"));
    if (HasAttribute(L"depth"))
        button->mDepth = GetAttributeInt(L"depth");
    button->mPlaySounds = GetAttributeBoolOr(L"sound", button->mPlaySounds);
    if (HasAttribute(L"sound-down"))
        button->mClickSound = GetAttributeSound(L"sound-down");
    if (HasAttribute(L"sound-over"))
        button->mOverSound = GetAttributeSound(L"sound-over");
    // The margin is taken off both sides: width 120 and margin 10 leave 100 for the label. The sum
    // is done in double and then saturated, so a huge margin cannot overflow an int.
    if (!type.empty())
        if (const std::wstring* margin = FindVariable(type + L"-margin"))
            button->mLabelWidth =
                ClampScriptInt(SaturateToInt(static_cast<double>(button->mWidth) - 2.0 * ConvertToInt(*margin)));
    if (HasAttribute(L"icon"))
        button->mIcon = gImageMap().Get(L"icon_" + GetAttribute(L"icon"));

    ScriptButton record;
    record.mButton = button;
    record.mId = GetAttribute(L"button");
    record.mHoverScript = GetAttribute(L"hover");
    record.mLeaveScript = GetAttribute(L"leave");
    static constexpr const wchar_t* kTargets[] = {L"launch", L"call", L"action"};
    // The index kind - 1 ties the button kinds to the order of kTargets, so the two must change
    // together. The first filled attribute wins: with both "launch" and "action" given, "action"
    // is ignored.
    for (int kind = kButtonLaunch; kind <= kButtonAction; ++kind) {
        const std::wstring& target = GetAttribute(kTargets[kind - 1]);
        if (!target.empty()) {
            record.mTarget = target;
            record.mKind = kind;
            break;
        }
    }
    record.mParameter = GetAttribute(L"parameter");
    record.mObject = GetAttributeInt(L"object");

    const std::wstring feature = GetAttribute(L"requires");
    // A missing feature really disables the button and puts a centred lock on it, whereas the
    // "disabled" attribute changes just the look. Without a grid the requirement is not tested.
    if (!feature.empty() && gGrid && !gGrid->IsFeatureEnabled(feature)) {
        button->SetDisabled(true);
        button->ShowDisabled(mGreyIcons);
        Image* lockedImage = gImageMap().Get(L"locked");
        const int lockedWidth = lockedImage ? lockedImage->GetWidth() : 0;
        const int lockedHeight = lockedImage ? lockedImage->GetHeight() : 0;
        button->AddWidget(new PassiveWidget((button->mWidth - lockedWidth) / 2,
                                            (button->mHeight - lockedHeight) / 2, lockedImage, false));
    } else if (GetAttributeBool(L"disabled")) {
        button->ShowDisabled(mGreyIcons);
    }

    // Comes after ShowDisabled, which can bring in other images. A button with no pressed image
    // reuses its normal one, and the zero offsets keep the label still as well.
    if (!button->mDownImage) {
        button->mDownImage = button->mNormalImage;
        button->mPressedLabelOffsetX = 0;
        button->mPressedLabelOffsetY = 0;
    }
    // Added first: the panel as a button listener takes the slot, and the dispatch then replaces it.
    AddWidget(button);
    // A later button with the same id takes over this entry, though the earlier widget stays in
    // the panel.
    mButtons[record.mId] = button;
    AddScriptButton(record);
}
