/*
 * Plays a level without a display or real time and condenses its state into hashes, so that two
 * runs can be compared step by step. The constructor fills the global tables from a data folder,
 * with blank images in place of pictures; Start seeds the generator and builds the widget tree,
 * Step advances it, and Hash reads it without changing it. Run joins these into one list of
 * hashes. The tables are shared by the whole process and the destructor empties several of them,
 * so two drivers should not be alive together.
 */
#include "LevelDriver.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "TempFolder.h"
#include "animation/AnimationDefinition.h"
#include "base/Random.h"
#include "base/StringUtils.h"
#include "game/world/Customer.h"
#include "game/world/FoodStall.h"
#include "game/world/GameData.h"
#include "game/world/Grid.h"
#include "game/world/GridDefinition.h"
#include "game/world/GridItem.h"
#include "game/world/Hud.h"
#include "game/world/LevelDefinition.h"
#include "game/world/Person.h"
#include "game/world/TrashCan.h"
#include "graphics/Image.h"
#include "resources/AssetIds.h"
#include "resources/Constants.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

namespace {

// 64-bit FNV-1a. Every number is widened to eight bytes and fed lowest byte first, so the result
// doesn't depend on the machine's byte order.
class Hasher {
public:
    void Add(uint64_t value)
    {
        for (int i = 0; i < 8; ++i) {
            mHash ^= (value >> (8 * i)) & 0xFF;
            mHash *= 1099511628211ull;
        }
    }
    // Going through uint32_t keeps a negative number from being sign-extended: -1 is fed as
    // 0x00000000FFFFFFFF.
    void Add(int value) { Add(uint64_t(uint32_t(value))); }
    void Add(bool value) { Add(uint64_t(value ? 1 : 0)); }
    void Add(float value)
    {
        // The exact bits are hashed, so even a difference in the last place shows, and 0.0 differs
        // from -0.0.
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Add(uint64_t(bits));
    }
    void Add(const std::wstring& text)
    {
        // The length goes first to keep neighbouring texts apart: "ab" then "c" must not hash like
        // "a" then "bc".
        Add(uint64_t(text.size()));
        for (wchar_t c : text)
            Add(uint64_t(uint32_t(c)));
    }
    uint64_t Get() const { return mHash; }

private:
    uint64_t mHash = 14695981039346656037ull;
};

void AddWidgetState(Hasher& h, const DynamicWidget& w)
{
    h.Add(w.mX);
    h.Add(w.mY);
    h.Add(w.mDepth);
    h.Add(w.mFrame);
    h.Add(w.mOpacity);
}

}  // namespace

LevelDriver::LevelDriver(const std::string& folder) : mManager(std::make_unique<WidgetManager>())
{
    // Stays in force until the constructor returns, so relative paths opened by the loaders below
    // also start from this folder.
    ScopedCurrentFolder cd(folder);
    std::ifstream list("images.txt");
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name;
        int columns = 1, rows = 1, width = 0, height = 0;
        // A line needs all five fields or it is skipped. "tent 4 2 320 160" gives a 320 by 160
        // image divided into 4 columns and 2 rows.
        if (!(fields >> name >> columns >> rows >> width >> height))
            continue;
        auto* image = new Image(nullptr, false);
        image->Create(width, height);
        image->mNumCols = columns;
        image->mNumRows = rows;
        image->mName = WidenString(name);
        mImages.push_back(image);
        gImageMap().Set(image->mName, image);
    }
    // The run reads its own constants only, whatever an earlier load in the process left.
    gIntConstantMap().Clear();
    gRealConstantMap().Clear();
    { Constants constants; }
    { GameStats game; }
    { GridStats grids; }
    // The objects in braces are built for what their constructors do and destroyed at once, so
    // whatever they load has to live outside them.
    gLevelDefinitions().clear();
    { LevelStats levels; }
    { MyLocalization localization; }
    Grid::LoadTransform();
    AnimationStats scripts(false, folder + "/properties/", "animations.xml");
}

LevelDriver::~LevelDriver()
{
    // The level is taken down first, while the definitions and images are still there. Below, each
    // image leaves the map before it is deleted, since its name is the key.
    End();
    gAnimationDefinitionMap().Clear();
    gGameData().Clear();
    gGridDefinitions().clear();
    gLevelDefinitions().clear();
    for (Image* image : mImages) {
        gImageMap().Erase(image->mName);
        delete image;
    }
}

std::vector<std::string> LevelDriver::ReadHashList(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

GoalTracker* LevelDriver::Menu::GetGoalTracker()
{
    // Hash reads mTracker in both cases, so with a Hud the goals are covered by the Hud's own
    // fields instead.
    return mHud ? static_cast<GoalTracker*>(mHud) : &mTracker;
}

void LevelDriver::Start(int level, uint32_t seed, bool withHud)
{
    // Ends a level still running, then seeds before anything is built, so that random draws during
    // the build also follow from the seed.
    End();
    SeedRandom(seed);
    // As the level intro does: the build runs on its own thread and is published by its end.
    std::atomic<bool> cancel{false};
    std::thread builder([level, &cancel] { Grid::BuildWalkGraph(level, &cancel); });
    // Joining at once means the walk graph is finished before the Grid is made, and that cancel
    // outlives the thread using it.
    builder.join();
    WidgetPassScope pass;
    mMenu = new Menu();
    mManager->AddWidget(mMenu);
    if (withHud) {
        // The Hud is set before the Grid is constructed, so GetGoalTracker already returns it if
        // the Grid asks during its construction.
        mMenu->mHud = new Hud(mMenu, level);
        mMenu->AddWidget(mMenu->mHud);
    }
    mGrid = new Grid(mMenu, level);
    mMenu->mGrid = mGrid;
    mMenu->AddWidget(mGrid);
}

void LevelDriver::Step(int updates)
{
    for (int i = 0; i < updates; ++i) {
        // One update is a logic pass followed by a frame pass of exactly 1.0, whatever time has
        // really passed.
        mManager->UpdateWidgets();
        mManager->UpdateWidgetsFrame(1.0f);
    }
}

void LevelDriver::End()
{
    // Does nothing without a level, so Start and the destructor can call it unconditionally.
    if (!mMenu)
        return;
    WidgetPassScope pass;
    mManager->RemoveWidget(mMenu);
    mMenu = nullptr;
    mGrid = nullptr;
}

uint64_t LevelDriver::Hash() const
{
    // The order of the Add calls is part of the result: adding, removing or moving one changes the
    // hashes and makes stored lists useless for comparison. Without a level only the generator's
    // state is hashed.
    Hasher h;
    if (const Hud* hud = mMenu ? mMenu->mHud : nullptr) {
        for (int value : {hud->mTimer, int(hud->mLevelOver), int(hud->mExpertFinish), int(hud->mTimerRed)})
            h.Add(value);
        for (const GoalStatus& goal : hud->mGoalStatuses)
            for (int value : {goal.mProgress, int(goal.mComplete), int(goal.mCelebrated), int(goal.mRevealed)})
                h.Add(value);
    }
    if (mGrid) {
        const Grid& g = *mGrid;
        for (int value : {g.mMiles, g.mTeardowns, g.mTotalMoney, g.mMaxCustomers, g.mCustomers, g.mAcres,
                          g.mCleanups, g.mJudgings, g.mAppeal, g.mNonFullTrashCans, g.mTrashCanAppeal})
            h.Add(value);
        for (float value : {g.mSpawnTimer, g.mSpawnRate, g.mTrashTimer, g.mTrashFillRate})
            h.Add(value);
        for (const auto& [name, stats] : g.mUpgradeStats) {
            h.Add(name);
            for (int value : {stats.mCount, stats.mAppealShare, stats.mStocked, stats.mPenalty})
                h.Add(value);
        }
        for (const auto& [name, value] : g.mVariables) {
            h.Add(std::wstring(name));
            h.Add(std::wstring(value));
        }
        // Children in id order; an item or person is named by its rank, never by its id.
        std::map<int, Widget*> children;
        for (Widget* child : g.mWidgets)
            children[child->mId] = child;
        std::map<const Widget*, int> rank;
        // Ids 41, 57 and 90 get ranks 0, 1 and 2, so a run whose ids start elsewhere hashes the
        // same. The right side is evaluated before the new entry is inserted, as C++17 guarantees;
        // otherwise ranks would start at 1.
        for (const auto& [id, child] : children)
            rank[child] = int(rank.size());
        h.Add(int(children.size()));
        for (const auto& [id, child] : children) {
            if (auto* item = dynamic_cast<GridItem*>(child)) {
                h.Add(item->mName);
                for (int value : {item->mCellX, item->mCellY, item->mAccessX, item->mAccessY, item->mDepth})
                    h.Add(value);
                h.Add(int(item->mPersons.size()));
                // Only the pointer is looked up, never followed; a person who isn't a child of the
                // grid counts as -1.
                for (const Person* person : item->mPersons)
                    h.Add(rank.count(person) ? rank.at(person) : -1);
                if (item->mSprite)
                    AddWidgetState(h, *item->mSprite);
                // These checks add to the common item fields above, so a subclass with state of
                // its own gets another block here.
                if (auto* can = dynamic_cast<TrashCan*>(item)) {
                    h.Add(can->mDirt);
                    h.Add(can->mFull);
                }
                if (auto* stall = dynamic_cast<FoodStall*>(item)) {
                    for (const auto* stock : {&stall->mOutputStock, &stall->mInputStock})
                        for (const auto& [good, count] : *stock) {
                            h.Add(good);
                            h.Add(count);
                        }
                    for (int value : {stall->mThirst, stall->mJudgeRank, int(stall->mHasStock), int(stall->IsThirsty()),
                                      int(stall->IsServerWorking())})
                        h.Add(value);
                    h.Add(stall->mCraftTimer);
                }
            } else if (auto* person = dynamic_cast<Person*>(child)) {
                h.Add(person->mName);
                for (int value : {person->mCellX, person->mCellY, person->mLegIndex, person->mWalking,
                                  person->mLegLength, int(person->mPath.size())})
                    h.Add(value);
                for (float value : {person->mSpeed, person->mAnimRate, person->mSpeedVariance})
                    h.Add(value);
                AddWidgetState(h, *person);
                if (auto* customer = dynamic_cast<Customer*>(person)) {
                    h.Add(customer->mLook);
                    h.Add(customer->mState);
                    h.Add(customer->mPurchaseCountdown);
                    h.Add(customer->mCarrying);
                    h.Add(customer->mStall && rank.count(customer->mStall) ? rank.at(customer->mStall) : -1);
                }
            } else {
                // A child of another kind leaves only this marker, but still holds its place in
                // the sequence.
                h.Add(-1);
            }
        }
        h.Add(mMenu->mTracker.mCash);
        // Only the numbers of events and sounds count, not their contents.
        h.Add(int(mMenu->mTracker.mEvents.size()));
        h.Add(int(mMenu->mTracker.mSounds.size()));
    }
    // The generator's state, read from a copy so that hashing draws nothing.
    MersenneTwister copy = gRandomGenerator;
    // Two draws from the copy reveal a run that used up a different number of random values, even
    // while the widgets still agree.
    h.Add(uint64_t(copy.Next()));
    h.Add(uint64_t(copy.Next()));
    return h.Get();
}

std::vector<std::string> LevelDriver::Run(int level, uint32_t seed, int updates, int every)
{
    Start(level, seed);
    std::vector<std::string> hashes;
    // Steps are whole, so the total is rounded up: 100 updates with every = 30 give hashes after
    // 30, 60, 90 and 120. The interval must be positive, or the loop would not end.
    for (int done = 0; done < updates; done += every) {
        Step(every);
        char text[32];
        // Zero padding gives each hash 16 digits, so equal hashes are equal strings.
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(Hash()));
        hashes.push_back(text);
    }
    End();
    return hashes;
}
