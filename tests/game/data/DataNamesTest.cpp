// The names that the game's code and scripts look up by fixed name, each checked
// against the built main.pak as the real application loads it. Each entry carries the
// issue that adds its data, so the table is also the list of what the data still
// lacks: a missing name fails only once its issue has landed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "animation/AnimationDefinition.h"
#include "base/StringUtils.h"
#include "game/screens/MyGameApp.h"
#include "game/world/GameData.h"
#include "game/world/GridDefinition.h"
#include "game/world/LevelDefinition.h"
#include "graphics/Fonts.h"
#include "resources/AssetIds.h"
#include "resources/Constants.h"
#include "resources/Localization.h"
#include "support/HeadlessDriver.h"
#include "support/MissRecordScope.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Issues whose data is on this branch: their names must all be found.
const std::set<int> kLandedIssues = {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};

// File: a file of the data folder that the code opens by name, without extension.
enum class Kind { Script, Image, Sound, Voice, Music, Font, Text, Constant, File };

// One row of the table below. A pattern with tokens stands for many names, and all of them share
// the row's kind and issue.
struct NameEntry {
    // Decides which of the loaded maps, or the data folder, is asked for the name.
    Kind kind;
    // A fixed name or one with tokens, which Expand turns into full names once the data is loaded.
    const wchar_t* pattern;
    int issue;  // the issue that adds the data of the name
};

// Tokens expand over the demo's data: %d the levels, <stall> the stall types, <food> the
// food stall types (the others have no attendant), <upgrade> every stall and upgrade,
// <good> the goods, <bg> the level backgrounds, <stat> the achievements, <tally> the
// achievements counted against thresholds, <icon> the icons the toolbar scripts name,
// <state> a button image's four states.
const NameEntry kNames[] = {
    // Scripts of the menus and the flow.
    {Kind::Script, L"main_menu", 22}, {Kind::Script, L"player_select", 22},
    {Kind::Script, L"choose_timed_mode", 22}, {Kind::Script, L"achievement_menu", 22},
    {Kind::Script, L"credits", 22}, {Kind::Script, L"levelselect", 22},
    {Kind::Script, L"level_select_marker", 22}, {Kind::Script, L"level_intro", 22},
    {Kind::Script, L"options_menu", 22}, {Kind::Script, L"transition", 22},
    {Kind::Script, L"confirm_menu", 22}, {Kind::Script, L"notice_menu", 22},
    {Kind::Script, L"level_complete", 23}, {Kind::Script, L"level_complete_expert", 23},
    {Kind::Script, L"level_fail", 23}, {Kind::Script, L"final", 23},
    {Kind::Script, L"popup_intro", 23}, {Kind::Script, L"popup_outro", 23},
    {Kind::Script, L"toolbar", 23}, {Kind::Script, L"add_notice", 23},
    {Kind::Script, L"tutorial-1", 23}, {Kind::Script, L"tutorial_popup", 23},
    {Kind::Script, L"tutorial_popup_ok", 23}, {Kind::Script, L"tutorial_popup_done", 23},
    {Kind::Script, L"goal_reached", 21}, {Kind::Script, L"new_goal", 21},
    {Kind::Script, L"time_warning", 21}, {Kind::Script, L"level_complete_grid", 23},
    {Kind::Script, L"level_complete_office", 23}, {Kind::Script, L"level_complete_stall", 23},
    // Scripts of the world.
    {Kind::Script, L"plot_highlight", 20}, {Kind::Script, L"smallplot_highlight", 20},
    {Kind::Script, L"plot_construction", 20}, {Kind::Script, L"smallplot_construction", 20},
    {Kind::Script, L"plot_toolbar", 23}, {Kind::Script, L"plot_toolbar_hover", 23},
    {Kind::Script, L"smallplot_toolbar", 23}, {Kind::Script, L"smallplot_toolbar_hover", 23},
    {Kind::Script, L"trashcan_toolbar", 23}, {Kind::Script, L"trashcan_toolbar_hover", 23},
    {Kind::Script, L"office_toolbar", 23}, {Kind::Script, L"office_toolbar_hover", 23},
    {Kind::Script, L"<stall>_toolbar", 23}, {Kind::Script, L"<stall>_toolbar_hover", 23},
    {Kind::Script, L"specific_stall_info", 23}, {Kind::Script, L"specific_stall_info_hover", 23},
    {Kind::Script, L"<food>_server", 20}, {Kind::Script, L"server_idle", 20},
    {Kind::Script, L"server_working", 20}, {Kind::Script, L"server_transaction", 20},
    {Kind::Script, L"purchased_commodity", 20}, {Kind::Script, L"drink_worker", 20},
    {Kind::Script, L"judge", 20}, {Kind::Script, L"judge_start", 20}, {Kind::Script, L"band", 20},
    {Kind::Script, L"office_worker", 21}, {Kind::Script, L"train_worker", 21},
    {Kind::Script, L"customer_idle", 20}, {Kind::Script, L"customer_idle_done", 20},
    {Kind::Script, L"item_queue_action", 21}, {Kind::Script, L"<bg>", 20},
    // Images of the menus.
    {Kind::Image, L"Button<state>", 16}, {Kind::Image, L"PlayGame<state>", 16},
    {Kind::Image, L"EnterNameOk<state>", 22}, {Kind::Image, L"ProfileButton<state>", 22},
    {Kind::Image, L"ProfileButtonOk<state>", 22}, {Kind::Image, L"SkipTutorial<state>", 23},
    {Kind::Image, L"DisabledItemButton<state>", 23}, {Kind::Image, L"CurrentButton<state>", 22},
    {Kind::Image, L"SelectButton<state>", 22}, {Kind::Image, L"ExpertSelectButton<state>", 22},
    {Kind::Image, L"TitleBackground", 16}, {Kind::Image, L"GameLogo", 16},
    {Kind::Image, L"Loadingbar_base", 16}, {Kind::Image, L"Loadingbar_Top", 16},
    {Kind::Image, L"EnterName", 22}, {Kind::Image, L"Dialog", 16}, {Kind::Image, L"SelectButtonEmpty", 22},
    {Kind::Image, L"Slider", 16}, {Kind::Image, L"Slider_Thumb", 16}, {Kind::Image, L"Checkbox", 16},
    {Kind::Image, L"Checkbox_hover", 16}, {Kind::Image, L"Checkbox_checked", 16},
    {Kind::Image, L"Checkbox_Checked_hover", 16}, {Kind::Image, L"CashBad", 21},
    {Kind::Image, L"WorkerBad", 21}, {Kind::Image, L"GeneralBad", 21}, {Kind::Image, L"locked", 22},
    {Kind::Image, L"icon_<icon>", 23},
    // Images of the HUD.
    {Kind::Image, L"tophud", 21}, {Kind::Image, L"Clock", 21}, {Kind::Image, L"TimerEmpty", 21},
    {Kind::Image, L"TimerGreen", 21}, {Kind::Image, L"TimerRed", 21}, {Kind::Image, L"TimerGray", 21},
    {Kind::Image, L"TimerExpertMark", 21}, {Kind::Image, L"Money", 21}, {Kind::Image, L"Population", 21},
    {Kind::Image, L"WorkerMark", 21},
    // Images of the start screens and the pointer.
    {Kind::Image, L"M", 16}, {Kind::Image, L"O", 16}, {Kind::Image, L"R", 16}, {Kind::Image, L"V", 16},
    {Kind::Image, L"I", 16}, {Kind::Image, L"O_Tilt", 16}, {Kind::Image, L"V_Tilt", 16},
    {Kind::Image, L"Ball", 16}, {Kind::Image, L"Trail", 16}, {Kind::Image, L"MorvikTM", 16},
    {Kind::File, L"splash", 16}, {Kind::File, L"splash2", 16}, {Kind::Image, L"custom_pointer", 16},
    {Kind::Image, L"custom_hand", 16}, {Kind::Image, L"custom_dragging", 16},
    {Kind::Image, L"custom_text", 16}, {Kind::Image, L"custom_no", 16},
    // Images of the achievements and the world.
    {Kind::Image, L"<stat>_outline", 22}, {Kind::Image, L"<stat>_silver", 22},
    {Kind::Image, L"<stat>_gold", 22}, {Kind::Image, L"<stat>_highlight", 22},
    {Kind::Image, L"<bg>_outline", 22}, {Kind::Image, L"<bg>_silver", 22},
    {Kind::Image, L"<bg>_gold", 22}, {Kind::Image, L"<bg>_highlight", 22},
    {Kind::Image, L"<bg>", 24}, {Kind::Image, L"<upgrade>", 20}, {Kind::Image, L"<good>", 20},
    {Kind::Image, L"plot_base", 20}, {Kind::Image, L"smallplot_base", 20},
    {Kind::Image, L"signboard", 20}, {Kind::Image, L"trashcan", 20},
    // Sounds and music.
    {Kind::Sound, L"ding", 16}, {Kind::Sound, L"whoosh", 16}, {Kind::Sound, L"bounce", 16},
    {Kind::Sound, L"land", 16}, {Kind::Sound, L"flies", 20}, {Kind::Sound, L"clean_trash", 21},
    {Kind::Sound, L"cash", 21}, {Kind::Sound, L"cough", 20}, {Kind::Sound, L"deliver_drink", 21},
    {Kind::Sound, L"pick_up_inventory", 21}, {Kind::Sound, L"drop_off_inventory", 21},
    {Kind::Sound, L"run_out_of_inventory", 21}, {Kind::Sound, L"hire_worker_v4", 21},
    {Kind::Sound, L"hire_worker_v7", 21}, {Kind::Sound, L"worker_with_cart_starts_walking", 21},
    {Kind::Sound, L"Construction", 20}, {Kind::Sound, L"Button", 16}, {Kind::Sound, L"Highlight", 16},
    {Kind::Music, L"Track1", 16}, {Kind::Music, L"Track2", 16}, {Kind::Music, L"MenuTheme", 16},
    // Fonts.
    {Kind::Font, L"button", 12}, {Kind::Font, L"menu", 14}, {Kind::Font, L"large", 22},
    {Kind::Font, L"bold1", 22}, {Kind::Font, L"bold2", 23}, {Kind::Font, L"bold3", 22},
    {Kind::Font, L"bold4", 22}, {Kind::Font, L"bold5", 22}, {Kind::Font, L"bold2_highlight", 22},
    // Texts of the menus and dialogs.
    {Kind::Text, L"paused", 22}, {Kind::Text, L"no_profile", 22}, {Kind::Text, L"enter_name", 22},
    {Kind::Text, L"enter_name_menu", 22}, {Kind::Text, L"player_select_ok", 22},
    {Kind::Text, L"player_select_cancel", 22}, {Kind::Text, L"player_select_delete", 22},
    {Kind::Text, L"level", 22}, {Kind::Text, L"time", 22}, {Kind::Text, L"level_select_levelnum", 22},
    {Kind::Text, L"level_progress0", 22}, {Kind::Text, L"level_progress1", 22},
    {Kind::Text, L"level_progress2", 22}, {Kind::Text, L"level%d_intro", 18},
    {Kind::Text, L"level%d_complete", 18}, {Kind::Text, L"level%d_expert", 18},
    {Kind::Text, L"level%d_fail", 18}, {Kind::Text, L"<bg>", 22},
    {Kind::Text, L"delete_title", 22}, {Kind::Text, L"delete_text", 22},
    {Kind::Text, L"delete_confirm", 22}, {Kind::Text, L"delete_cancel", 22},
    {Kind::Text, L"restart_title", 23}, {Kind::Text, L"restart_text", 23},
    {Kind::Text, L"restart_confirm", 23}, {Kind::Text, L"restart_cancel", 23},
    {Kind::Text, L"quit_title", 22}, {Kind::Text, L"quit_text", 22}, {Kind::Text, L"quit_confirm", 22},
    {Kind::Text, L"quit_cancel", 22}, {Kind::Text, L"quit_to_mainmenu_title", 23},
    {Kind::Text, L"quit_to_mainmenu_text", 23}, {Kind::Text, L"quit_to_mainmenu_confirm", 23},
    {Kind::Text, L"quit_to_mainmenu_cancel", 23}, {Kind::Text, L"no_windowed_mode_title", 22},
    {Kind::Text, L"no_windowed_mode_text", 22}, {Kind::Text, L"music_volume", 22},
    {Kind::Text, L"sound_volume", 22}, {Kind::Text, L"mouse_speed", 22}, {Kind::Text, L"custom_cursors", 22},
    {Kind::Text, L"full_screen", 22}, {Kind::Text, L"stretch_screen", 22},
    // Texts of the game.
    {Kind::Text, L"money_template_integer", 21}, {Kind::Text, L"hud_level_name", 21},
    {Kind::Text, L"hud_level_number", 21}, {Kind::Text, L"hud_money", 21},
    {Kind::Text, L"hud_population", 21}, {Kind::Text, L"item_price", 23}, {Kind::Text, L"item_appeal", 23},
    {Kind::Text, L"skip_tutorial", 23}, {Kind::Text, L"<upgrade>_info", 23},
    {Kind::Text, L"cannot_afford_stall", 21}, {Kind::Text, L"cannot_afford_trashcan", 21},
    {Kind::Text, L"cannot_afford_worker", 21}, {Kind::Text, L"need_to_hire_worker", 21},
    {Kind::Text, L"same_stall_upgrade", 21}, {Kind::Image, L"missing_inputs", 21},
    {Kind::Text, L"no_thirsty_stalls", 21}, {Kind::Text, L"no_judgeable_stalls", 21},
    {Kind::Text, L"no_input_stalls", 21}, {Kind::Text, L"worker_unavailable", 21},
    {Kind::Image, L"goal_complete", 21}, {Kind::Image, L"goal_incomplete", 21},
    {Kind::Text, L"sell_rule", 18}, {Kind::Text, L"buy_rule", 18}, {Kind::Text, L"own_rule", 18},
    {Kind::Text, L"achieve_rule", 18}, {Kind::Text, L"cash_rule", 18},
    // Constants.
    {Kind::Constant, L"grid_xx", 18}, {Kind::Constant, L"grid_xy", 18}, {Kind::Constant, L"grid_x", 18},
    {Kind::Constant, L"grid_yx", 18}, {Kind::Constant, L"grid_yy", 18}, {Kind::Constant, L"grid_y", 18},
    {Kind::Constant, L"cols", 18}, {Kind::Constant, L"rows", 18},
    {Kind::Constant, L"button_fade_in", 12}, {Kind::Constant, L"button_fade_out", 12},
    {Kind::Constant, L"opacity_threshold", 12}, {Kind::Constant, L"customer_spawn_rate", 20},
    {Kind::Constant, L"customer_walk_speed", 20}, {Kind::Constant, L"customer_walk_rate", 20},
    {Kind::Constant, L"customer_carrying_speed", 20}, {Kind::Constant, L"customer_carrying_rate", 20},
    {Kind::Constant, L"customer_purchase_time", 20}, {Kind::Constant, L"walking_speed_variance", 20},
    {Kind::Constant, L"worker_speed", 20}, {Kind::Constant, L"worker_rate", 20},
    {Kind::Constant, L"train_worker_speed", 21}, {Kind::Constant, L"trash_fill_rate", 20},
    {Kind::Constant, L"trash_dirtiness_rate", 20}, {Kind::Constant, L"full_trash_appeal", 20},
    {Kind::Constant, L"full_trash_frame", 20}, {Kind::Constant, L"full_trash_animation_rate", 20},
    {Kind::Constant, L"thirst_init_min", 20}, {Kind::Constant, L"thirst_init_max", 20},
    {Kind::Constant, L"thirst_quench_variance", 20}, {Kind::Constant, L"judging_speed", 20},
    {Kind::Constant, L"office_workers_x", 21}, {Kind::Constant, L"office_workers_y", 21},
    {Kind::Constant, L"popup_delay", 23}, {Kind::Constant, L"warning_time", 21},
    {Kind::Constant, L"button_text_offset", 22}, {Kind::Constant, L"enter_name_cursor", 22},
    {Kind::Constant, L"dialog_fade_speed", 22}, {Kind::Constant, L"skip_tutorial_x", 23},
    {Kind::Constant, L"skip_tutorial_y", 23}, {Kind::Constant, L"trashcan_price", 21},
    {Kind::Constant, L"add_worker_price", 21}, {Kind::Constant, L"logging", 16},
    {Kind::Constant, L"<tally>_silver", 22}, {Kind::Constant, L"<tally>_gold", 22},
};

// The values of <stat>: a row such as "<stat>_gold" becomes eight names, from "judgings_gold" to
// "wholegame_gold".
const wchar_t* const kStats[] = {L"judgings",     L"cleanups",   L"acres", L"maxcustomers",
                                  L"totalmoney", L"teardowns", L"miles", L"wholegame"};
// The lifetime statistics that earn medals by thresholds ("wholegame" and the backgrounds
// take the level states as they are).
const wchar_t* const kTallies[] = {L"judgings",   L"cleanups",  L"acres", L"maxcustomers",
                                   L"totalmoney", L"teardowns", L"miles"};
// The stall types that are made as something else than a food stall, by their names.
const wchar_t* const kSpecialStalls[] = {L"bandstand", L"drinkstand", L"judgingbooth"};
// The values of <state>: "Button<state>" asks for ButtonUp, ButtonOver, ButtonDown and
// ButtonDisabled.
const wchar_t* const kStates[] = {L"Up", L"Over", L"Down", L"Disabled"};

// Replaces the first token of the pattern by each value, then the rest of the tokens.
void Expand(const std::wstring& pattern, const std::map<std::wstring, std::vector<std::wstring>>& values,
            std::vector<std::wstring>& out)
{
    // Takes the first token, in the map's key order, that occurs in the pattern and leaves the
    // others to the recursion. With two levels "level%d_intro" gives "level0_intro" and
    // "level1_intro". A token with an empty list yields no names, while a token that is not a key
    // stays in the name as it is written.
    for (const auto& [token, list] : values) {
        const size_t at = pattern.find(token);
        if (at == std::wstring::npos)
            continue;
        for (const std::wstring& value : list) {
            std::wstring name = pattern;
            // Only the first occurrence is replaced; a second one is found by the recursive call.
            // A value must therefore not contain its own token, or the recursion would never end.
            name.replace(at, token.size(), value);
            Expand(name, values, out);
        }
        // The recursive calls have already written every name of this pattern. Going on to the
        // next token would add names twice and leave this token unexpanded in them.
        return;
    }
    // No known token is left, so the text is a finished name.
    out.push_back(pattern);
}

// The label serves the failure and waiting lists. It uses the miss record's own wording, so both
// parts of the printed report speak of a kind in the same way.
const char* MissLabel(Kind kind)
{
    switch (kind) {
    case Kind::Script: return miss_record::kScript;
    case Kind::Image: return miss_record::kImage;
    case Kind::Sound: return miss_record::kSound;
    case Kind::Voice: return miss_record::kVoice;
    case Kind::Music: return miss_record::kMusic;
    case Kind::Font: return miss_record::kFont;
    case Kind::Text: return miss_record::kText;
    // One label for all constants, although Defined also accepts a real number or a colour under
    // the name.
    case Kind::Constant: return miss_record::kIntConstant;
    // Files have a label of their own here, as Defined looks for them on disk and not in the miss
    // record.
    case Kind::File: return "file";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

std::string Lower(std::string text)
{
    // The parameter is an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The data folder the build packs into main.pak.
fs::path DataFolder()
{
    return fs::path(TOLVANE_BINARY_DIR) / "data";
}

// Whether the data folder holds the file under any extension (names compare exactly).
bool HasDataFile(const std::wstring& stem)
{
    // The name may carry a folder, which is split off and searched; a bare name such as "splash"
    // is looked for directly in the data folder.
    const fs::path wanted = fs::path(NarrowString(stem));
    const fs::path folder = DataFolder() / wanted.parent_path();
    // With an error code a folder that does not exist gives an empty iteration instead of an
    // exception, and the answer is simply no.
    std::error_code error;
    // Subfolders are not entered. The stem is compared whole, so "splash2.png" does not stand in
    // for "splash".
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().stem() == wanted.filename())
            return true;
    return false;
}

// Whether the loaded data defines the name; a name the run itself entered with a
// default is in the miss record and does not count.
bool Defined(Kind kind, const std::wstring& name, const std::map<std::string, std::set<std::wstring>>& missed)
{
    // A label absent from the map means that nothing of that kind was missed. Without this test a
    // name that a failed lookup had entered with a default would look as if the data had it.
    auto was_missed = [&](const char* label) {
        auto it = missed.find(label);
        return it != missed.end() && it->second.count(name) != 0;
    };
    // A kind with a miss label must pass two tests: the run did not miss the name, and the loaded
    // map holds it. Fonts and files are settled differently.
    switch (kind) {
    case Kind::Script: return !was_missed(miss_record::kScript) && HasAnimationDefinition(name);
    case Kind::Image:
        // Images whose loading is put off are in a second map and count as defined too; sounds and
        // voices are treated the same way.
        return !was_missed(miss_record::kImage) &&
               (gImageMap().Contains(name) || gDeferredImageMap().Contains(name));
    case Kind::Sound:
        return !was_missed(miss_record::kSound) &&
               (gSoundMap().Contains(name) || gDeferredSoundMap().Contains(name));
    case Kind::Voice:
        return !was_missed(miss_record::kVoice) &&
               (gVoiceMap().Contains(name) || gDeferredVoiceMap().Contains(name));
    case Kind::Music: return !was_missed(miss_record::kMusic) && gMusicMap().Contains(name);
    case Kind::Font: {
        // No miss label is asked for here. An entry can exist with a null font, so the pointer
        // decides and not the presence of the key.
        auto it = gFontMap().find(name);
        return it != gFontMap().end() && it->second != nullptr;
    }
    case Kind::Text: return !was_missed(miss_record::kText) && gLocalizedTextMap().Contains(name);
    case Kind::Constant:
        // The table does not say which type a constant has, so one found as an integer, a real
        // number or a colour is enough. Each type is checked against its own part of the miss
        // record.
        return (!was_missed(miss_record::kIntConstant) && gIntConstantMap().Contains(name)) ||
               (!was_missed(miss_record::kRealConstant) && gRealConstantMap().Contains(name)) ||
               (!was_missed(miss_record::kColorConstant) && gColorConstantMap().Contains(name));
    case Kind::File: return HasDataFile(name);
    }
    return false;
}

// The values of the "icon" attributes of the shipped scripts (the toolbar buttons' icons).
std::vector<std::wstring> ToolbarIcons()
{
    // A set, because several buttons may share an icon and each name should be checked once.
    std::set<std::wstring> icons;
    // The whitespace in front keeps out attributes whose names merely end in "icon". The group
    // holds the text between the quotes.
    const std::regex icon(R"re(\sicon="([^"]*)")re");
    // Walks the subfolders as well, and throws if the properties folder does not exist.
    for (const auto& entry : fs::recursive_directory_iterator(DataFolder() / "properties")) {
        if (!entry.is_regular_file() || Lower(entry.path().extension().string()) != ".xml")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // Kept in a variable because the regex iterators below point into this string.
        const std::string text = bytes.str();
        for (std::sregex_iterator it(text.begin(), text.end(), icon), done; it != done; ++it)
            icons.insert(WidenString((*it)[1].str()));
    }
    return {icons.begin(), icons.end()};
}

// The outcome for one expanded name, taken while the application is still up, so that the test can
// report after it has gone.
struct Found {
    // The full name, with all known tokens replaced.
    std::wstring name;
    // Copied from the table row; it decides whether a missing name fails the test or is only
    // listed.
    int issue;
    // Points to a constant text and is not owned.
    const char* label;
    bool defined;
};

// Names of the game data that must agree with each other: a good's icon is the image of
// its name, so no stall or upgrade may be called like a good; a goal names goods and stalls
// that exist.
std::vector<std::string> CrossCheckGameData()
{
    std::vector<std::string> problems;
    const GameData& data = gGameData();
    // The two tables share one space of image names, so a good and a stall of the same name would
    // clash without any lookup failing. That is why it is searched for here and not left to the
    // name check.
    for (const auto& [name, good] : data.mCommodities)
        if (data.mUpgradeIndex.count(name))
            problems.push_back("the good \"" + NarrowString(name) + "\" is named like a stall, whose image it would show");
    for (size_t level = 0; level < gLevelDefinitions().size(); ++level)
        for (const GoalDefinition& goal : gLevelDefinitions()[level].mGoals) {
            // A goal whose item repeats its kind, such as kind "stall" with item "stall", asks for
            // any stall and names nothing that could be missing.
            const bool any = goal.mItem == goal.mKind;
            // Only goals on a commodity or a stall name an entry that can be looked up; goals of
            // other kinds pass as they are.
            const bool known = any || (goal.mKind == L"commodity" ? data.mCommodities.count(goal.mItem) != 0
                                       : goal.mKind == L"stall"   ? data.mUpgradeIndex.count(goal.mItem) != 0
                                                                  : true);
            if (!known)
                problems.push_back("level " + std::to_string(level) + " has a goal on \"" + NarrowString(goal.mItem) +
                                   "\", which game.xml does not define");
        }
    return problems;
}

// Runs the application on the built pack until it has loaded, and checks every name.
std::vector<Found> CheckNames(std::map<std::string, std::set<std::wstring>>& missed,
                              std::vector<std::string>& problems)
{
    // Loads the real pack in a headless application, gathers the values for the tokens from the
    // loaded data, and judges every table row inside one callback. The results leave through the
    // return value and the two output parameters.
    HeadlessDriver driver;
    fs::copy_file(std::string(TOLVANE_BINARY_DIR) + "/main.pak", driver.ProgramFolder() + "/main.pak");
    std::vector<Found> found;
    // Begins before the application is constructed, so lookups made during loading are recorded.
    MissRecordScope record;
    auto app = std::make_unique<MyGameApp>();
    // The run exists only to load data and should leave no profile behind.
    app->mSaveProfilesOnExit = false;
    // Nothing in this run presses the logo away.
    app->mShowLogoScreen = false;
    driver.Init(*app);
    // The whole check runs in this callback, while the global maps are filled. If loading never
    // finishes, the callback does not run, and the empty result is what the test checks for first.
    driver.WhenLoaded(*app, 10, [&] {
        // Token to values. <food> becomes a key only when the first food stall is added; if there
        // were none, its row would stay unexpanded and show up as a missing name.
        std::map<std::wstring, std::vector<std::wstring>> values;
        for (size_t i = 0; i < gLevelDefinitions().size(); ++i)
            values[L"%d"].push_back(std::to_wstring(i));
        for (const StallType& stall : gGameData().mStallTypes) {
            values[L"<stall>"].push_back(stall.mName);
            // The special names are searched for inside the stall's name, so a longer name that
            // contains "drinkstand" is also kept out of <food>.
            if (std::none_of(std::begin(kSpecialStalls), std::end(kSpecialStalls),
                             [&](const wchar_t* special) { return stall.mName.find(special) != std::wstring::npos; }))
                values[L"<food>"].push_back(stall.mName);
        }
        // Only the keys are wanted; the index holds stalls and upgrades alike.
        for (const auto& [name, ref] : gGameData().mUpgradeIndex)
            values[L"<upgrade>"].push_back(name);
        for (const auto& [name, good] : gGameData().mCommodities)
            values[L"<good>"].push_back(name);
        // Several grids may use one background, and the set keeps each name once.
        std::set<std::wstring> backgrounds;
        for (const auto& grid : gGridDefinitions())
            backgrounds.insert(grid.mBackground);
        values[L"<bg>"].assign(backgrounds.begin(), backgrounds.end());
        values[L"<stat>"].assign(std::begin(kStats), std::end(kStats));
        values[L"<tally>"].assign(std::begin(kTallies), std::end(kTallies));
        values[L"<icon>"] = ToolbarIcons();
        values[L"<state>"].assign(std::begin(kStates), std::end(kStates));
        // Copied before the checks below, so that only lookups made by loading count against a
        // name and none made by the checks themselves.
        missed = record.Names();
        problems = CrossCheckGameData();
        // A row without tokens gives one name, others as many as their values allow, so there are
        // usually more results than rows.
        for (const NameEntry& entry : kNames) {
            std::vector<std::wstring> names;
            Expand(entry.pattern, values, names);
            for (const std::wstring& name : names)
                found.push_back({name, entry.issue, MissLabel(entry.kind), Defined(entry.kind, name, missed)});
        }
        // Ends the driver.Run() below once everything has been judged.
        driver.CloseWindow();
    });
    driver.Run();
    // Destroyed explicitly, while the record and the driver are still in scope.
    app.reset();
    return found;
}


// Files of the data folder that no data file names: a file is named by a quoted text of
// an XML or font descriptor that is its path (with or without extension, from the data
// folder or from properties/), or its file name (a font descriptor names its sheet so).
std::vector<std::string> UnnamedFiles(const fs::path& data, const std::set<std::string>& namedByCode)
{
    // Read by fixed name from the code.
    const std::set<std::string> byCode = {"properties/animations.xml", "properties/assets.xml",
                                          "properties/config.xml",     "properties/constants.xml",
                                          "properties/fonts.xml",
                                          "properties/game.xml",       "properties/grids.xml",
                                          "properties/levels.xml",     "properties/localization.xml",
                                          "properties/overlay.hlsl",   "properties/softlight.hlsl"};
    // Everything the data files mention, in lower case and with forward slashes, gathered from all
    // files before any file is judged.
    std::set<std::string> quoted;
    std::vector<std::string> files;
    // Either kind of quote, each with its own group. A quoted text may not run over a line end, so
    // a stray apostrophe can upset at most its own line.
    const std::regex quote(R"re("([^"\n]*)"|'([^'\n]*)')re");
    // The whole opening tag of an asset. The whitespace after the element's name keeps a list tag
    // such as "<sounds>" from matching.
    const std::regex asset(R"re(<(image|sound|voice|music)\s[^>]*>)re");
    // Name and path are searched for separately, so they may stand in either order and with other
    // attributes between them.
    const std::regex nameAttribute(R"re(\sname="([^"]*)")re");
    const std::regex pathAttribute(R"re(\spath="([^"]*)")re");
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file())
            continue;
        // Stored relative to the data folder and with forward slashes on every platform, so it can
        // be compared with the names in the files.
        files.push_back(fs::relative(entry.path(), data).generic_string());
        const std::string ext = Lower(entry.path().extension().string());
        // Only these two types are read for names, but files of every type stay in the list to be
        // judged.
        if (ext != ".xml" && ext != ".txt")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string text = bytes.str();
        // An asset names its file by folder and name.
        for (std::sregex_iterator it(text.begin(), text.end(), asset), done; it != done; ++it) {
            // The matches below keep iterators into this string, so it must be a variable that
            // outlives them.
            const std::string element = (*it)[0].str();
            std::smatch name, path;
            // Both attributes are needed to form the path. With path "images/UI" and name
            // "buttonUp" the entry becomes "images/ui/buttonup", without an extension.
            if (std::regex_search(element, name, nameAttribute) && std::regex_search(element, path, pathAttribute))
                quoted.insert(Lower(path[1].str() + "/" + name[1].str()));
        }
        for (std::sregex_iterator it(text.begin(), text.end(), quote), done; it != done; ++it) {
            // Only one of the two groups takes part in a match, and the first tells which.
            std::string token = Lower((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
            // Descriptors may write paths with backslashes; turning them round lets one spelling
            // serve for the comparison.
            std::replace(token.begin(), token.end(), '\\', '/');
            quoted.insert(token);
        }
    }
    std::vector<std::string> unnamed;
    // A second pass, because a descriptor can come after the file it names in the folder's order.
    for (const std::string& rel : files) {
        // The fixed list holds full paths and is compared exactly. The names from the caller have
        // no extension and are in lower case, so "splash.png" is looked up as "splash".
        if (byCode.count(rel) || namedByCode.count(Lower(fs::path(rel).replace_extension().generic_string())))
            continue;
        const fs::path path(Lower(rel));
        const std::string noExt = (path.parent_path() / path.stem()).generic_string();
        // A file may be named in any of these ways. For "properties/a/b.xml" they are
        // "properties/a/b.xml", "properties/a/b" and "b.xml", and the loop below adds "a/b.xml"
        // and "a/b".
        std::vector<std::string> forms = {path.generic_string(), noExt, path.filename().string()};
        const std::string properties = "properties/";
        // Runs over a small list of its own, so forms can grow inside the loop.
        for (const std::string& form : {path.generic_string(), noExt})
            if (form.rfind(properties, 0) == 0)
                forms.push_back(form.substr(properties.size()));
        // One matching form is enough to count as named.
        if (std::none_of(forms.begin(), forms.end(), [&](const std::string& form) { return quoted.count(form) != 0; }))
            unnamed.push_back(rel);
    }
    // The order in which a folder is walked is unspecified; sorting makes the report the same from
    // run to run.
    std::sort(unnamed.begin(), unnamed.end());
    return unnamed;
}

// Sorts the results three ways: defined names are counted, missing names of a landed issue fail,
// and the other missing names are printed under their issue. Adding an issue to the landed set
// therefore makes its rows binding.
TEST(DataNames, EveryNameOfALandedScreenIsInThePackAndTheRestAreListedByIssue)
{
    // Checked first for a plain message; otherwise copying the pack in CheckNames would throw.
    ASSERT_TRUE(fs::exists(std::string(TOLVANE_BINARY_DIR) + "/main.pak")) << "the build packs main.pak";
    std::map<std::string, std::set<std::wstring>> missed;
    std::vector<std::string> problems;
    const std::vector<Found> found = CheckNames(missed, problems);
    // An empty result means that the callback after loading never ran, and then no other outcome
    // here would mean anything.
    ASSERT_FALSE(found.empty()) << "the application finished loading";
    // Contradictions within the game data fail whatever issue they belong to.
    for (const std::string& problem : problems)
        ADD_FAILURE() << problem;
    // Keyed by number, so the lists below come out in the order of the issues.
    std::map<int, std::vector<std::string>> waiting;
    size_t defined = 0;
    for (const Found& entry : found) {
        if (entry.defined) {
            ++defined;
            continue;
        }
        const std::string line = std::string(entry.label) + " \"" + NarrowString(entry.name) + "\"";
        // Each missing name fails on its own line and the loop goes on, so a single run shows all
        // of them.
        if (kLandedIssues.count(entry.issue))
            ADD_FAILURE() << line << " is not in main.pak, though the data of issue " << entry.issue
                          << " has landed";
        else
            waiting[entry.issue].push_back(line);
    }
    std::cout << defined << " of " << found.size() << " fixed names are in main.pak.\n";
    // Printed for information; the failures above come from the table alone.
    if (!missed.empty())
        std::cout << "Looked up while loading but not defined:\n" << miss_record::Describe(missed);
    for (const auto& [issue, lines] : waiting) {
        std::cout << "Left for issue " << issue << " (" << lines.size() << "):";
        for (const std::string& line : lines)
            std::cout << " " << line << ";";
        std::cout << "\n";
    }
}

// Prints the list and expects nothing of its contents, so an unused file does not fail the build.
// Only a missing data folder does.
TEST(DataNames, DataFilesThatNothingNamesAreReported)
{
    const fs::path data = DataFolder();
    ASSERT_TRUE(fs::is_directory(data)) << "the build makes the data folder it packs";
    std::set<std::string> namedByCode;
    // The rows for files contain no tokens, so their patterns can be used as they stand. They are
    // lowered because UnnamedFiles compares them in lower case.
    for (const NameEntry& entry : kNames)
        if (entry.kind == Kind::File)
            namedByCode.insert(Lower(NarrowString(entry.pattern)));
    const std::vector<std::string> unnamed = UnnamedFiles(data, namedByCode);
    std::cout << unnamed.size() << " data files that no data file names:";
    for (const std::string& file : unnamed)
        std::cout << " " << file;
    std::cout << "\n";
}

// Tries UnnamedFiles on a small folder where each file is either named in one particular way or
// not at all.
TEST(DataNames, AFileCountsAsNamedByItsPathWithoutExtensionOrBesideItsDescriptor)
{
    TempFolder folder;
    const fs::path data = folder.Path();
    for (const char* dir : {"properties", "images/ui", "fonts", "sounds"})
        fs::create_directories(data / dir);
    // The path is written with "UI" while the folder is "ui", and another attribute stands between
    // name and path; neither may prevent the match. The file itself is on the list of those read
    // by the code.
    WriteFileBytes((data / "properties/assets.xml").string(),
                   R"(<assets><image name="buttonUp" cols="2" path="images/UI"/></assets>)");
    // Names its sheet by file name only, without the folder, and nothing names the descriptor
    // itself.
    WriteFileBytes((data / "fonts/hud.txt").string(), "image \"hud.png\"\n");
    // The contents do not matter, since files of these types are not read.
    for (const char* file : {"images/ui/buttonUp.png", "fonts/hud.png", "sounds/spare.wav", "images/ui/button.png", "splash.png"})
        WriteFileBytes((data / file).string(), "x");
    // "buttonUp.png" is found through its asset, "hud.png" through the descriptor and "splash.png"
    // through the set passed in. "button.png" stays on the list although its name begins like
    // "buttonUp", so names are compared whole. The result is in sorted order.
    EXPECT_EQ(UnnamedFiles(data, {"splash"}),
              (std::vector<std::string>{"fonts/hud.txt", "images/ui/button.png", "sounds/spare.wav"}));
}

}  // namespace
