// The demo's levels played on the shipped data by a scripted player who calls the world's
// actions as the toolbar would: every level is won within its time, on a fixed seed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "game/screens/ProfileManager.h"
#include "game/world/ConstructionActions.h"
#include "game/world/FoodStall.h"
#include "game/world/Grid.h"
#include "game/world/Hud.h"
#include "game/world/LevelDefinition.h"
#include "game/world/Office.h"
#include "game/world/PlayerProgress.h"
#include "game/world/Plot.h"
#include "game/world/QueueActions.h"
#include "game/world/TrashCan.h"
#include "support/LevelDriver.h"
#include "support/TestPlayer.h"
#include "support/TempFolder.h"
#include "widgets/WidgetApp.h"

namespace fs = std::filesystem;

namespace {

// Shared by all the levels here, so a run repeats the same random choices and a failure can be
// played again.
constexpr uint32_t kSeed = 2417;

// Width and height from a PNG file's header; false when it is no PNG.
bool PngSize(const fs::path& file, int* width, int* height)
{
    // The first 24 bytes of a PNG are the 8-byte signature, the length and type of the IHDR chunk,
    // then width at offset 16 and height at 20. A shorter file fails the read and leaves width and
    // height untouched.
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[1] != 'P' || header[2] != 'N')
        return false;
    // PNG numbers are big-endian: the bytes 0, 0, 1, 64 give 256 + 64 = 320. The header is
    // unsigned, so bytes above 127 do not turn negative.
    auto be = [&](int at) { return int(header[at]) << 24 | int(header[at + 1]) << 16 | int(header[at + 2]) << 8 | header[at + 3]; };
    *width = be(16);
    *height = be(20);
    return true;
}

// A folder the level driver reads: the shipped properties, and the sizes of the built
// images that assets.xml names, with their cells.
std::string MakeDataFolder(const TempFolder& folder)
{
    const fs::path source = fs::path(TOLVANE_SOURCE_DIR) / "data" / "properties";
    const fs::path built = fs::path(TOLVANE_BINARY_DIR) / "data";
    fs::copy(source, fs::path(folder.Path()) / "properties", fs::copy_options::recursive);
    std::ifstream assets(source / "assets.xml");
    std::stringstream text;
    text << assets.rdbuf();
    // Kept as a named string because the regex iterator below points into it for the whole loop.
    const std::string all = text.str();
    std::ofstream list(folder.File("images.txt"));
    const std::regex image("<image([^>]*)/>");
    // The whitespace demanded before the name keeps a search for one attribute from matching the
    // tail of a longer one, as "name" would in "filename".
    auto attribute = [](const std::string& tag, const std::string& name, const std::string& absent) {
        std::smatch m;
        if (std::regex_search(tag, m, std::regex("\\s" + name + "=\"([^\"]*)\"")))
            return m[1].str();
        return absent;
    };
    for (auto it = std::sregex_iterator(all.begin(), all.end(), image); it != std::sregex_iterator(); ++it) {
        const std::string tag = (*it)[1].str();
        const std::string name = attribute(tag, "name", "");
        int width = 0, height = 0;
        // An image without a readable PNG in the build folder is left out of the list instead of
        // being given a made-up size.
        if (!PngSize(built / attribute(tag, "path", "") / (name + ".png"), &width, &height))
            continue;
        // One line per image: name, columns, rows, width, height. An image without cells in
        // assets.xml is a single one, so a 64 by 32 picture ends in "1 1 64 32". The file is
        // closed on return, before the driver gets the folder.
        list << name << " " << attribute(tag, "cols", "1") << " " << attribute(tag, "rows", "1") << " " << width << " "
             << height << "\n";
    }
    return folder.Path();
}

// One move of the scripted player: taken when it is ready, once, in order.
struct Move {
    // Shown in the trace, and in the failure message when the level ends before this move was
    // made.
    const char* name;
    // Asked again on every tenth update until it holds, so it should only look at the world and
    // change nothing.
    std::function<bool()> ready;
    std::function<void()> act;
};

class DemoLevelsTest : public ::testing::Test {
protected:
    // The player goes once the level has ended (members go after this body, in reverse).
    ~DemoLevelsTest() override { mDriver.End(); }

    // The moves are written down before Play starts the level, so their lambdas call these
    // accessors when they run instead of capturing pointers to a grid or menu that is not there
    // yet.
    Grid* G() { return mDriver.GetGrid(); }
    InteractiveMenu* M() { return mDriver.GetMenu(); }
    Hud* H() { return mDriver.GetMenu()->mHud; }
    int Cash() { return gPlayerState->mCash; }
    // Without an office there are no hands, which also makes Idle false.
    int FreeWorkers() { return gOffice ? gOffice->GetAvailableWorkers() : 0; }
    // Finds the first item on the cell that is of type T, passing over others that share it. Null
    // tells a move that the wanted thing is not there, such as a plot that is still built over.
    template <typename T>
    T* ItemAt(int x, int y)
    {
        for (GridItem* item : G()->mItems)
            if (item->mCellX == x && item->mCellY == y)
                if (auto* found = dynamic_cast<T*>(item))
                    return found;
        return nullptr;
    }
    // The empty name stands for no stall or one without an upgrade, so it can be compared with any
    // real name without a null check.
    std::wstring UpgradeAt(int x, int y)
    {
        auto* stall = ItemAt<Stall>(x, y);
        return stall && stall->GetUpgrade() ? stall->GetUpgrade()->mName : L"";
    }
    // A free hand and no action of the player's still running.
    bool Idle() { return FreeWorkers() > 0 && !M()->mAction; }
    void Launch(Action* action, const wchar_t* name)
    {
        WidgetPassScope pass;
        LaunchAction(action, name);
    }
    // The picking actions make their item buttons on their first update, so the player
    // picks one round after starting one: every item it offers (a judge: the first),
    // then leaves it, as a click on empty ground would. True when it found one to finish.
    bool FinishPicking()
    {
        WidgetPassScope pass;
        if (auto* queue = dynamic_cast<ItemQueueAction*>(M()->mAction)) {
            // The ids are copied first, because pressing a button may change the candidates while
            // they are being walked.
            std::vector<int> buttons;
            for (const auto& [item, button] : queue->mCandidateButtons)
                if (button && button->mVisible)
                    buttons.push_back(button->mId);
            // A press may end the action, so it is compared with the menu's current one before
            // each further use; the comparison does not follow the pointer.
            for (int id : buttons)
                if (M()->mAction == queue)
                    queue->ButtonPressed(id);
            if (M()->mAction == queue)
                queue->RemoveSelf();
            return true;
        }
        if (auto* judge = dynamic_cast<Judge*>(M()->mAction)) {
            // A judge that is not picking yet, or has no buttons so far, reports false and is
            // tried again in a later round.
            if (judge->mPicking && !judge->mCandidateButtons.empty()) {
                judge->ButtonPressed(judge->mCandidateButtons.begin()->second->mId);
                return true;
            }
        }
        return false;
    }
    // Exactly one screen may have been opened, so a fail screen, or a second one beside the
    // result, does not count as a win.
    bool Won() { return H()->mLevelOver && mDriver.GetMenu()->mScreens == std::vector<std::wstring>{L"complete"}; }

    // Plays level until it ends or its clock would have run out: the moves in order, the
    // chores whenever the next move is not ready. The number of updates played.
    int Play(int level, const std::vector<Move>& moves, const std::function<void()>& chores = {})
    {
        mDriver.Start(level, kSeed, true);
        // The 500 updates beyond the clock let a lost level end by itself; the limit then only
        // stops one that never ends.
        const int limit = gLevelDefinitions()[size_t(level)].mTime + 500;
        size_t next = 0;
        int update = 0;
        for (; update < limit && !H()->mLevelOver; ++update) {
            // The player acts at updates 0, 10, 20 and so on, and does one thing each time. The
            // updates in between give a new action time to make its buttons before FinishPicking
            // looks for them.
            if (update % 10 == 0) {
                // The body is empty because the call itself did the work; an open choice comes
                // before the next move and the chores.
                if (FinishPicking()) {
                } else if (next < moves.size() && moves[next].ready()) {
                    if (std::getenv("TOLVANE_LEVEL_TRACE"))
                        std::printf("level %d update %d: %s (cash %d)\n", level, update, moves[next].name, Cash());
                    // The index moves on before the move runs, so a move is made once, whether or
                    // not it works out.
                    moves[next++].act();
                } else if (chores) {
                    chores();
                }
            }
            mDriver.Step(1);
        }
        // A won level shows its result once the grid's closing animation has played.
        for (int extra = 0; extra < 2000 && H()->mLevelOver && mDriver.GetMenu()->mScreens.empty(); ++extra)
            mDriver.Step(1);
        // A level that ends early is reported by the first move not made, even if its goals were
        // met.
        EXPECT_EQ(next, moves.size()) << "level " << level << " stopped before "
                                      << (next < moves.size() ? moves[next].name : "");
        for (const GoalStatus& goal : H()->mGoalStatuses)
            EXPECT_TRUE(goal.mComplete) << "level " << level << ": " << NarrowString(goal.mText) << " "
                                        << goal.mProgress;
        // With TOLVANE_LEVEL_TRACE set, the figures for tuning a level are printed: time left,
        // cash, crowd and cleanups.
        if (std::getenv("TOLVANE_LEVEL_TRACE"))
            std::printf("level %d ended after %d of %d updates, %d left, expert %d, cash %d, money %d, most %d, cleanups %d\n",
                        level, update, gLevelDefinitions()[size_t(level)].mTime, H()->mTimer, int(H()->mExpertFinish),
                        Cash(), G()->mTotalMoney, G()->mMaxCustomers, G()->mCleanups);
        return update;
    }

    // The order of these members matters: the driver's initializer fills mData, so that folder
    // must exist first, and since members are destroyed in reverse, both folders outlive the
    // driver and the player.
    TempFolder mData;
    TempFolder mSaves;
    LevelDriver mDriver{MakeDataFolder(mData)};
    TestPlayer mPlayer{mSaves.Path()};
};

TEST_F(DemoLevelsTest, TheMeadowIsWonBySellingCornWithOneHiredHand)
{
    // One move and no chores: after the hire the level has to be won by what runs on its own.
    Play(0, {
                {"hire", [&] { return Idle(); }, [&] { Launch(new AddWorker(M()), L"add-worker"); }},
            });
    EXPECT_TRUE(Won());
    EXPECT_EQ(gPlayerState->mLevelStates[0], 2) << "the scripted player is an expert";
}

TEST_F(DemoLevelsTest, TheMeadowIsNotWonBeforeTheFirstHire)
{
    // A new player reading the tutorial's first notes for a minute: corn sells meanwhile,
    // but the fair waits for the hand the tutorial asks for.
    mDriver.Start(0, kSeed, true);
    // 6000 updates make the minute, at 100 a second. The driver is stepped directly, since Play
    // would expect all goals to be met.
    for (int update = 0; update < 6000 && !H()->mLevelOver; ++update)
        mDriver.Step(1);
    EXPECT_FALSE(H()->mLevelOver);
    EXPECT_GT(G()->mTotalMoney, 10) << "corn was sold";
}

TEST_F(DemoLevelsTest, TheHarbourIsWonByAPopcornStallFedFromTheFarmCartAndUpgraded)
{
    // Fetches more when one corn or none is left, so the stall is refilled before it runs dry.
    // Until the first move has built the stall there is nothing to feed.
    auto feed = [&] {
        auto* popcorn = ItemAt<FoodStall>(6, 1);
        if (!popcorn || !Idle() || popcorn->mInputStock[L"corn"] > 1)
            return;
        auto* fetch = new GetInputs(popcorn, M());
        Launch(fetch, L"get-inputs");
    };
    // The two stalls need only a free hand, so they go up first; feeding then fills the rounds in
    // which the cash for the upgrade is still being earned.
    Play(1, {
                {"build popcorn", [&] { return Idle(); },
                 [&] { Launch(new BuildStall(L"popcorn", ItemAt<Plot>(6, 1), M()), L"build-stall"); }},
                {"build farm cart", [&] { return Idle(); },
                 [&] { Launch(new BuildStall(L"farmcart", ItemAt<Plot>(10, 1), M()), L"build-stall"); }},
                {"upgrade popcorn", [&] { return Idle() && UpgradeAt(6, 1) == L"popcorn" && Cash() >= 150; },
                 [&] { Launch(new UpgradeStall(ItemAt<Stall>(6, 1), 1, M()), L"upgrade"); }},
            },
         feed);
    EXPECT_TRUE(Won());
}

TEST_F(DemoLevelsTest, TheSquareIsWonWithTrashCansEmptiedMoreHandsAndACrowd)
{
    auto chores = [&] {
        // Full cans come before corn, and the return keeps it to one chore a round.
        for (TrashCan* can : G()->mTrashCanItems)
            if (can->mFull && Idle()) {
                auto* clean = new CleanTrash(can, M());
                Launch(clean, L"clean-trash");
                return;
            }
        auto* popcorn = ItemAt<FoodStall>(6, 1);
        if (popcorn && Idle() && popcorn->mInputStock[L"corn"] <= 1) {
            auto* fetch = new GetInputs(popcorn, M());
            Launch(fetch, L"get-inputs");
        }
    };
    // The moves are strictly in order, so a cheap one waits for a dear one before it: with 100 in
    // cash the trash can at 60 is not built until the first hire at 150 is made.
    Play(2, {
                {"hire", [&] { return Idle() && Cash() >= 150; }, [&] { Launch(new AddWorker(M()), L"add-worker"); }},
                {"trash can", [&] { return Idle() && Cash() >= 60; },
                 [&] { Launch(new BuildTrashCan(ItemAt<GridItem>(8, 2), M()), L"build-trashcan"); }},
                {"hire again", [&] { return Idle() && Cash() >= 150; },
                 [&] { Launch(new AddWorker(M()), L"add-worker"); }},
                {"farm cart", [&] { return Idle() && Cash() >= 120; },
                 [&] { Launch(new BuildStall(L"farmcart", ItemAt<Plot>(10, 1), M()), L"build-stall"); }},
            },
         chores);
    EXPECT_TRUE(Won());
    EXPECT_GE(G()->mCleanups, 1) << "the trash cans were emptied";
}

TEST_F(DemoLevelsTest, TheOrchardIsWonWithDrinksDeliveredAJudgeAndTheBand)
{
    // Counts the deliveries sent out, which shows that the level does make stalls thirsty.
    int deliveries = 0;
    auto chores = [&] {
        // Drinks go first, ahead of corn, because a thirsty stall serves nobody.
        for (FoodStall* stall : G()->mFoodStalls)
            if (stall->IsThirsty() && Idle()) {
                ++deliveries;
                auto* drinks = new DeliverDrinks(ItemAt<Stall>(10, 1), M());
                Launch(drinks, L"deliver-drinks");
                return;
            }
        auto* popcorn = ItemAt<FoodStall>(6, 1);
        if (popcorn && Idle() && popcorn->mInputStock[L"corn"] <= 1) {
            auto* fetch = new GetInputs(popcorn, M());
            Launch(fetch, L"get-inputs");
        }
    };
    // Judging waits for the finished booth and for stock at the popcorn stall. The move only
    // starts it; FinishPicking chooses the first candidate in a later round.
    Play(3, {
                {"judging booth", [&] { return Idle() && Cash() >= 200; },
                 [&] { Launch(new BuildStall(L"judgingbooth", ItemAt<Plot>(2, 4), M()), L"build-stall"); }},
                {"bandstand", [&] { return Idle() && Cash() >= 300; },
                 [&] { Launch(new BuildStall(L"bandstand", ItemAt<Plot>(6, 4), M()), L"build-stall"); }},
                {"judge", [&] { return Idle() && UpgradeAt(2, 4) == L"judgingbooth" && ItemAt<FoodStall>(6, 1)->HasStock(); },
                 [&] { Launch(new Judge(ItemAt<Stall>(2, 4), M()), L"judge"); }},
            },
         chores);
    EXPECT_TRUE(Won());
    EXPECT_EQ(G()->mJudgings, 1);
    EXPECT_GE(deliveries, 1) << "no stall got thirsty";
}

TEST_F(DemoLevelsTest, TheHarbourFullUpIsWonByClearingAPlotForToffeeApplesInExpertTime)
{
    auto feed = [&] {
        // The cell is built over when the level starts, so finding a food stall there is not
        // enough; its upgrade must be the toffee apple one before apples are fetched.
        auto* toffee = ItemAt<FoodStall>(10, 4);
        if (!toffee || UpgradeAt(10, 4) != L"toffeeapple" || !Idle() || toffee->mInputStock[L"apple"] > 1)
            return;
        auto* fetch = new GetInputs(toffee, M());
        Launch(fetch, L"get-inputs");
    };
    // Demolishing takes time: the last move finds no plot at (10, 4) until the old building is
    // gone, and looks the plot up again when it builds.
    Play(4, {
                {"upgrade farm cart", [&] { return Idle() && Cash() >= 120; },
                 [&] { Launch(new UpgradeStall(ItemAt<Stall>(6, 4), 1, M()), L"upgrade"); }},
                {"demolish", [&] { return Idle(); },
                 [&] { Launch(new Demolish(ItemAt<GridItem>(10, 4), M()), L"demolish"); }},
                {"toffee apples", [&] { return Idle() && ItemAt<Plot>(10, 4) && Cash() >= 160; },
                 [&] { Launch(new BuildStall(L"toffeeapple", ItemAt<Plot>(10, 4), M()), L"build-stall"); }},
            },
         feed);
    EXPECT_TRUE(Won());
    EXPECT_EQ(gPlayerState->mLevelStates[4], 2) << "the tight expert time is met";
}

}  // namespace
