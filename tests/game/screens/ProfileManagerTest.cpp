/*
 * Checks the profile slots by way of their file: a test fills the global slots or writes the XML
 * itself, saves or reads, and compares what comes back. The fixture points the application data
 * folder at a temporary one, so each test starts without a file and with cleared slots. Slots,
 * selection and player state are globals, which is why reading always goes through a clear first
 * and why expected slots are copied before it. Tests that look at the player's name also need a
 * GameApp alive.
 */
#include "game/screens/ProfileManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "base/StringUtils.h"
#include "resources/Parser.h"
#include "shell/GameApp.h"
#include "support/TempFolder.h"

namespace {

// Lives outside the fixture so that the free function below can reach it. It outlasts a test, so
// SetUp empties it and a count covers one test only.
std::vector<std::wstring> gParserErrors;

void RecordParserError(const std::wstring& message)
{
    gParserErrors.push_back(message);
}

// Slots compared field by field (the running cash is not part of the file).
void ExpectSameSlots(const std::vector<Profile>& a, const std::vector<Profile>& b)
{
    // Guards the indexing of b below. A failed ASSERT leaves only this helper; the calling test
    // goes on.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        const ProfileState& x = a[i].mState;
        const ProfileState& y = b[i].mState;
        EXPECT_EQ(a[i].mName, b[i].mName) << i;
        EXPECT_EQ(x.mPlayTime.mStarted, y.mPlayTime.mStarted) << i;
        EXPECT_EQ(x.mPlayTime.mHours, y.mPlayTime.mHours) << i;
        EXPECT_EQ(x.mPlayTime.mMinutes, y.mPlayTime.mMinutes) << i;
        EXPECT_EQ(x.mPlayTime.mCentiseconds, y.mPlayTime.mCentiseconds) << i;
        EXPECT_EQ(x.mLevelStates, y.mLevelStates) << i;
        EXPECT_EQ(x.mLastLevel, y.mLastLevel) << i;
        EXPECT_EQ(x.mUntimed, y.mUntimed) << i;
        EXPECT_EQ(x.mModeChosen, y.mModeChosen) << i;
        // The loop below tests only the end of x, so unequal sizes would walk q past its own end.
        ASSERT_EQ(x.mAchievements.size(), y.mAchievements.size()) << i;
        // Steps through both containers together, relying on the same order in each. mIsNew is
        // left out on purpose, because reading does not bring it back.
        for (auto p = x.mAchievements.begin(), q = y.mAchievements.begin(); p != x.mAchievements.end(); ++p, ++q) {
            EXPECT_EQ(p->first, q->first) << i;
            EXPECT_EQ(p->second.mTally, q->second.mTally) << i;
            EXPECT_EQ(p->second.mLevel, q->second.mLevel) << i;
        }
    }
}

class ProfileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept so that TearDown can put the folder back for tests of other fixtures in the same
        // process.
        mOldFolder = GetAppDataFolder();
        SetAppDataFolder(mDir.Path() + "/");
        SetParserErrorHandler(RecordParserError);
        gParserErrors.clear();
        ProfileManager::Clear();
    }
    void TearDown() override
    {
        // The slots outlive the fixture, so they are emptied here as well as in SetUp.
        ProfileManager::Clear();
        SetParserErrorHandler(nullptr);
        SetAppDataFolder(mOldFolder);
    }

    std::string Path() const { return mDir.File("profiles.xml"); }
    // Reads the file into fresh slots, as the loading step does.
    void Read()
    {
        // Clearing first makes sure that nothing left from before the call can pass for something
        // read from the file.
        ProfileManager::Clear();
        // Constructing the manager does the reading. The object ends with this function, while the
        // slots stay reachable through gProfiles().
        ProfileManager manager;
    }
    void WriteProfilesFile(const std::wstring& text)
    {
        // The two leading bytes are the UTF-16 little-endian byte order mark, followed by the text
        // in that encoding.
        ASSERT_TRUE(WriteFileBytes(Path(), "\xFF\xFE" + WideToUtf16le(text)));
    }
    // The saved file against a golden one; TOLVANE_UPDATE_GOLDENS=1 rewrites it.
    void ExpectGoldenFile(const std::string& name)
    {
        const std::string golden = std::string(TOLVANE_FIXTURES) + "/screens/" + name;
        // When the golden file is rewritten, the comparison below sets the run against its own
        // output, so it proves something only without the variable.
        if (std::getenv("TOLVANE_UPDATE_GOLDENS"))
            WriteFileBytes(golden, ReadFileBytes(Path()));
        EXPECT_EQ(ReadFileBytes(Path()), ReadFileBytes(golden)) << golden;
    }

    TempFolder mDir;
    std::string mOldFolder;
};

}  // namespace

TEST_F(ProfileManagerTest, EightFreeSlotsWithNothingSelectedWriteTheFreshFile)
{
    Read();
    ASSERT_EQ(gProfiles().size(), 8u);
    EXPECT_EQ(gSelectedProfile, -1);
    EXPECT_EQ(gPlayerState, nullptr);
    EXPECT_TRUE(gParserErrors.empty()) << "a missing file reads as nothing";
    ASSERT_TRUE(ProfileManager::SaveProfiles());
    // Checked apart from the golden file, so that a change of length still fails while the goldens
    // are being rewritten.
    EXPECT_EQ(ReadFileBytes(Path()).size(), 2248u);
    ExpectGoldenFile("profiles-free.xml");

    // A copy, not a reference: Read clears the very slots it is compared with.
    const std::vector<Profile> saved = gProfiles();
    Read();
    ExpectSameSlots(gProfiles(), saved);
    EXPECT_EQ(gSelectedProfile, -1);
}

TEST_F(ProfileManagerTest, NamedSlotsWriteTheirProgressAndReadBackTheSame)
{
    Read();
    // Refers into the global slot vector, like cy below. Neither is used after Read, which clears
    // the slots; the later checks index afresh.
    Profile& ada = gProfiles()[0];
    ada.mName = L"Ada & Bo";
    ada.mState.mLastLevel = 3;
    ada.mState.mUntimed = false;
    ada.mState.mModeChosen = true;
    ada.mState.mPlayTime = PlayTime{true, 2, 5, 3456};
    // Given out of order, but the map sorts by level: 0, 1, 3. The three entries cover the states
    // 0, 1 and 2, so a stored 0 must survive as an entry of its own.
    ada.mState.mLevelStates = {{3, 0}, {0, 2}, {1, 1}};
    ada.mState.mCash = 999;
    // Starts out new, so that the last loop of the test has a flag that must be gone after
    // reading. The names mix upper and lower case, which lets the golden file pin their order too.
    ada.mState.mAchievements[L"apple"] = AchievementProgress{1, 2, true};
    ada.mState.mAchievements[L"Zebra"] = AchievementProgress{5, 1, false};
    ada.mState.mAchievements[L"Bandstand"] = AchievementProgress{};
    Profile& cy = gProfiles()[2];
    cy.mName = L"Cy";
    cy.mState.mLastLevel = 1;
    cy.mState.mModeChosen = true;
    cy.mState.mLevelStates[4] = LEVEL_COMPLETED_EXPERT;
    // U+1F3A1 does not fit one 16-bit unit: less 0x10000 it is 0xF3A1, which splits into the units
    // D83C and DFA1. Reading must join them into one wchar_t again.
    gProfiles()[7].mName = std::wstring(L"\u00c9mile ") + wchar_t(0x1F3A1);  // a surrogate pair in the file
    gProfiles()[7].mState.mUntimed = false;
    // Slot 2 rather than 0, because a file without the "selected" attribute reads as slot 0 and
    // would hide a lost selection.
    ProfileManager::Select(2);
    ASSERT_TRUE(ProfileManager::SaveProfiles());
    ExpectGoldenFile("profiles-named.xml");

    const std::vector<Profile> saved = gProfiles();
    Read();
    ExpectSameSlots(gProfiles(), saved);
    EXPECT_EQ(gSelectedProfile, 2);
    // The player state is the slot's own state, not a copy, so changes made through it land in the
    // slot.
    EXPECT_EQ(gPlayerState, &gProfiles()[2].mState);
    EXPECT_EQ(gProfiles()[0].mState.mCash, 0) << "cash is never stored";
    for (const auto& [name, progress] : gProfiles()[0].mState.mAchievements)
        EXPECT_FALSE(progress.mIsNew) << "achievements read are never new";
}

TEST_F(ProfileManagerTest, ReadingRules)
{
    // Each case is a whole file and the check to run after reading it. The checks capture nothing
    // and look at the global slots.
    struct Case {
        const wchar_t* file;
        std::function<void()> check;
    } cases[] = {
        {L"<profiles selected=\"0\"><profile name=\"A\"><state last-level=\"2\" hours=\"1\" started=\"2\"/></profile>"
         L"</profiles>",
         [] {
             const ProfileState& s = gProfiles()[0].mState;
             EXPECT_FALSE(s.mUntimed) << "a state without \"untimed\" reads timed";
             EXPECT_FALSE(s.mModeChosen);
             EXPECT_EQ(s.mLastLevel, 2);
             EXPECT_EQ(s.mPlayTime.mHours, 1);
             // The file says started="2", so a number other than 1 also counts as started.
             EXPECT_TRUE(s.mPlayTime.mStarted);
             EXPECT_TRUE(gProfiles()[1].mState.mUntimed) << "a slot the file does not name stays fresh";
         }},
        {L"<profiles selected=\"1\"><level number=\"1\" state=\"2\"/><state last-level=\"5\"/>"
         L"<achievement name=\"x\" tally=\"1\" level=\"1\"/><profile name=\"p0\"/><profile name=\"p1\"/>"
         L"<profile name=\"p2\"/><profile name=\"p3\"/><profile name=\"p4\"/><profile name=\"p5\"/>"
         L"<profile name=\"p6\"/><profile name=\"p7\"/><profile name=\"p8\"><state last-level=\"9\"/>"
         L"<level number=\"9\" state=\"1\"/></profile><profile name=\"p9\"/></profiles>",
         [] {
             // Two kinds of stray data must leave no trace: elements directly under the root
             // before the first profile, and the ninth and tenth profiles. The last-level 9 inside
             // p8 would show up in p7 if children of a surplus profile went to the last slot.
             for (int i = 0; i < 8; ++i) {
                 const Profile& p = gProfiles()[size_t(i)];
                 EXPECT_EQ(p.mName, FormatString(L"p%d", i));
                 EXPECT_TRUE(p.mState.mLevelStates.empty()) << i;
                 EXPECT_TRUE(p.mState.mAchievements.empty()) << i;
                 EXPECT_EQ(p.mState.mLastLevel, 0) << i;
             }
         }},
        {L"<profiles selected=\"3\"><profile name=\"A\"/></profiles>",
         [] {
             EXPECT_EQ(gSelectedProfile, 3) << "a free slot may be selected";
             EXPECT_EQ(gPlayerState, &gProfiles()[3].mState);
         }},
        {L"<profiles selected=\"8\"/>", [] { EXPECT_EQ(gSelectedProfile, -1); }},
        {L"<profiles selected=\"-5\"/>", [] { EXPECT_EQ(gSelectedProfile, -1); }},
        {L"<profiles><profile name=\"A\"/></profiles>", [] { EXPECT_EQ(gSelectedProfile, 0); }},
        {L"<profiles><profile name=\"a &amp; b &lt;&gt; &quot;q&quot;\"><state untimed=\"true\" "
         L"chosen-mode=\"TRUE\"/></profile></profiles>",
         [] {
             EXPECT_EQ(gProfiles()[0].mName, L"a & b <> \"q\"");
             EXPECT_TRUE(gProfiles()[0].mState.mUntimed);
             // The file says "TRUE". Only the lower-case spelling, as in untimed="true" above,
             // reads as true here.
             EXPECT_FALSE(gProfiles()[0].mState.mModeChosen);
         }},
        // Values are brought into their ranges.
        {L"<profiles><profile><state hours=\"-2\" minutes=\"75\" centiseconds=\"-4\"/><level number=\"1\" "
         L"state=\"7\"/><level number=\"2\" state=\"-1\"/><level number=\"4\" state=\"2\"/>"
         L"<achievement name=\"a\" tally=\"-3\" level=\"5\"/><achievement name=\"b\" level=\"-1\"/>"
         L"</profile></profiles>",
         [] {
             // Out-of-range numbers go to the nearest bound: hours -2 to 0, minutes 75 to 59,
             // level states 7 to 2 and -1 to 0, achievement levels 5 to 2 and -1 to 0. The tally
             // has no lower bound at zero, so -3 stays.
             const ProfileState& s = gProfiles()[0].mState;
             EXPECT_EQ(s.mPlayTime.mHours, 0);
             EXPECT_EQ(s.mPlayTime.mMinutes, 59);
             EXPECT_EQ(s.mPlayTime.mCentiseconds, 0);
             EXPECT_EQ(s.mLevelStates, (std::map<int, int>{{1, 2}, {2, 0}, {4, 2}}));
             EXPECT_EQ(s.mAchievements.at(L"a").mTally, -3);
             EXPECT_EQ(s.mAchievements.at(L"a").mLevel, 2);
             EXPECT_EQ(s.mAchievements.at(L"b").mLevel, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.file));
        WriteProfilesFile(c.file);
        Read();
        // Must hold before the checks, which index the slots without looking at the size.
        ASSERT_EQ(gProfiles().size(), 8u);
        c.check();
    }
    // The list is not emptied between the cases, so this one check covers every file above.
    EXPECT_TRUE(gParserErrors.empty());
}

TEST_F(ProfileManagerTest, NamesThatTheMarkupCouldBreakSurviveASave)
{
    Read();
    // Slashes at the end or alone could be taken for the end of a tag. The explicit length 6 keeps
    // the null character inside the name, where a plain literal would stop at "nul". The last name
    // must come back as five characters, not as a single ampersand.
    const std::wstring names[] = {L"say \"hi\"", L"a&b<c>", L"AC/DC/", L"/", std::wstring(L"nul\0in", 6), L"&amp;"};
    for (size_t i = 0; i < std::size(names); ++i)
        gProfiles()[i].mName = names[i];
    gProfiles()[0].mState.mAchievements[L"q\"/"] = AchievementProgress{1, 1, false};
    ASSERT_TRUE(ProfileManager::SaveProfiles());
    const std::vector<Profile> saved = gProfiles();
    Read();
    EXPECT_TRUE(gParserErrors.empty());
    ExpectSameSlots(gProfiles(), saved);
}

TEST_F(ProfileManagerTest, CreateTakesTheFirstFreeSlotOrTheLast)
{
    // Not passed to Create; it only has to exist for its mPlayerName to follow the selection.
    GameApp app("Tolvane", "v1.0", 1280, 720);
    struct Case {
        std::vector<int> used;
        // With 0 and 2 used, the gap at 1 is taken. With all eight used, slot 7 is replaced.
        int slot;
    } cases[] = {{{}, 0}, {{0, 2}, 1}, {{0, 1, 2, 3, 4, 5, 6, 7}, 7}};
    for (const Case& c : cases) {
        Read();
        for (int used : c.used) {
            gProfiles()[size_t(used)].mName = FormatString(L"used%d", used);
            // A level other than 0 makes the reset visible when slot 7 is replaced.
            gProfiles()[size_t(used)].mState.mLastLevel = 4;
        }
        ProfileManager::Create(L"Neo");
        EXPECT_EQ(gSelectedProfile, c.slot);
        EXPECT_EQ(gPlayerState, &gProfiles()[size_t(c.slot)].mState);
        EXPECT_EQ(gProfiles()[size_t(c.slot)].mName, L"Neo");
        EXPECT_EQ(gProfiles()[size_t(c.slot)].mState.mLastLevel, 0) << "a replaced profile starts afresh";
        EXPECT_EQ(app.mPlayerName, L"Neo");
    }
}

TEST_F(ProfileManagerTest, RenameKeepsOrResetsTheSlotAndItsFolder)
{
    GameApp app("Tolvane", "v1.0", 1280, 720);
    Read();
    ProfileManager::Create(L"Ada");
    gPlayerState->mLastLevel = 3;
    const std::string folder = ProfileManager::GetFolder(0);
    EXPECT_EQ(folder, mDir.Path() + "/0/");
    ASSERT_TRUE(WriteFileBytes(folder + "kept.txt", "x"));

    // The same name changes nothing: progress and files both stay.
    ProfileManager::Rename(0, L"Ada");
    EXPECT_EQ(gPlayerState->mLastLevel, 3);
    EXPECT_TRUE(std::filesystem::exists(folder + "kept.txt"));

    // A different name starts the slot afresh, so its progress and the files in its folder go.
    ProfileManager::Rename(0, L"Bo");
    EXPECT_EQ(gProfiles()[0].mName, L"Bo");
    EXPECT_EQ(gPlayerState->mLastLevel, 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "kept.txt"));
    EXPECT_EQ(app.mPlayerName, L"Bo") << "the selected slot's new name is the player's";

    ProfileManager::Rename(1, L"Cy");
    EXPECT_EQ(app.mPlayerName, L"Bo") << "another slot leaves the player's name";
    ProfileManager::RenameChecked(2, L"Di");
    EXPECT_EQ(gProfiles()[2].mName, L"Di");
    // Both calls ignore an index outside 0 to 7. Here -1 does not stand for the selected slot, as
    // it does in GetFolder; otherwise slot 0 would now be called X.
    for (int index : {-1, 8, 100}) {
        ProfileManager::Rename(index, L"X");
        ProfileManager::RenameChecked(index, L"X");
    }
    for (const Profile& p : gProfiles())
        EXPECT_NE(p.mName, L"X");
}

TEST_F(ProfileManagerTest, AFailedSaveReportsAndKeepsTheSlots)
{
    Read();
    ProfileManager::Create(L"Ada");
    // Neither folder of this path exists, so the file cannot be created.
    SetAppDataFolder(mDir.File("missing/deeper/"));
    EXPECT_FALSE(ProfileManager::SaveProfiles());
    EXPECT_EQ(gProfiles()[0].mName, L"Ada");
    EXPECT_EQ(gSelectedProfile, 0);
}

TEST_F(ProfileManagerTest, AFileThatDidNotReadCleanlyIsKeptOnceBeforeTheSave)
{
    // The stray closing tag sits between the two profiles, so A is read before the fault and B
    // would come after it.
    const std::string broken = "\xFF\xFE" + WideToUtf16le(L"<profiles selected=\"1\"><profile name=\"A\"></state>"
                                                          L"<profile name=\"B\"/></profiles>");
    ASSERT_TRUE(WriteFileBytes(Path(), broken));
    Read();
    ASSERT_EQ(gParserErrors.size(), 1u);
    EXPECT_EQ(gProfiles()[0].mName, L"A") << "what came before the fault stays";
    EXPECT_EQ(gProfiles()[1].mName, L"");
    // The selection stands on the root element, ahead of the fault, so it holds even though slot 1
    // stayed free.
    EXPECT_EQ(gSelectedProfile, 1);

    ASSERT_TRUE(ProfileManager::SaveProfiles());
    EXPECT_EQ(ReadFileBytes(Path() + ".bad"), broken);
    // Replaces the kept copy with a marker, so that a second copy made by the next save would be
    // noticed.
    ASSERT_TRUE(WriteFileBytes(Path() + ".bad", "older"));
    ASSERT_TRUE(ProfileManager::SaveProfiles());
    EXPECT_EQ(ReadFileBytes(Path() + ".bad"), "older") << "only the file that did not read is kept";
    Read();
    // Still the one error from the first reading: the list was not cleared, and the saved file
    // added none.
    EXPECT_EQ(gParserErrors.size(), 1u);
    EXPECT_EQ(gProfiles()[0].mName, L"A");
}

TEST_F(ProfileManagerTest, SelectSetsThePlayerStateAndName)
{
    GameApp app("Tolvane", "v1.0", 1280, 720);
    Read();
    gProfiles()[5].mName = L"Eve";
    // The rows run in order and build on each other: the name expected for 8 is the empty one that
    // row 1 left behind.
    struct Case {
        int index, selected;
        bool hasState;
        const wchar_t* playerName;
    } cases[] = {
        {5, 5, true, L"Eve"},
        {-1, -1, false, L"Eve"},  // no selection leaves the name
        {1, 1, true, L""},        // a free slot
        {8, -1, false, L""},
    };
    for (const Case& c : cases) {
        ProfileManager::Select(c.index);
        EXPECT_EQ(gSelectedProfile, c.selected) << c.index;
        // Only the chosen branch is evaluated, so a selection of -1 never indexes the slots.
        EXPECT_EQ(gPlayerState, c.hasState ? &gProfiles()[size_t(c.selected)].mState : nullptr) << c.index;
        EXPECT_EQ(ProfileManager::GetSelectedState(), gPlayerState) << c.index;
        EXPECT_EQ(app.mPlayerName, c.playerName) << c.index;
    }
    ProfileManager::Select(5);
    EXPECT_EQ(ProfileManager::GetFolder(-1), mDir.Path() + "/5/") << "a negative index is the selected slot";
    EXPECT_TRUE(std::filesystem::is_directory(mDir.File("5")));
}
