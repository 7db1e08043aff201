/*
 * Checks which script and font lookups are noted as misses while a MissRecordScope is open. Both
 * tests first make lookups that must leave no note, then ask for absent names and compare the
 * whole record. At the end they take their entries out of the global maps.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "animation/AnimationDefinition.h"
#include "graphics/Fonts.h"
#include "support/MissRecordScope.h"
#include "support/TempFolder.h"

namespace {

TEST(MissRecordLookup, ScriptsTheLoaderDefinesAreNotMissesScriptsItNeverSawAre)
{
    TempFolder folder;
    WriteFileBytes(folder.File("root.xml"), R"(<animations><animation name="loaded"><wait time="1"/></animation></animations>)");
    MissRecordScope scope;
    AnimationStats stats(false, folder.Path() + "/", "root.xml");
    GetAnimationDefinition(L"loaded");
    GetAnimationDefinition(L"");
    scope.ExpectNone("the loader, a lookup of what it loaded and the empty script of an object without one");
    GetAnimationDefinition(L"never_written");
    // The names are kept as a set, so the repeated lookup adds nothing.
    GetAnimationDefinition(L"never_written");
    EXPECT_EQ(scope.Names(), (std::map<std::string, std::set<std::wstring>>{{"script", {L"never_written"}}}));
    gAnimationDefinitionMap().Clear();
}

TEST(MissRecordLookup, FontLookupsNoteMissingNamesWhetherOrNotTheyEnterThem)
{
    // A null font still counts as present: the key decides, not the pointer.
    gFontMap()[L"present"] = nullptr;
    MissRecordScope scope;
    LookUpFont(L"present");
    FindFont(L"present");
    scope.ExpectNone("fonts the data has");
    LookUpFont(L"entered");
    LookUpFont(L"entered");
    FindFont(L"only_found");
    EXPECT_EQ(gFontMap().count(L"entered"), 1u);
    EXPECT_EQ(gFontMap().count(L"only_found"), 0u);
    EXPECT_EQ(scope.Names(),
              (std::map<std::string, std::set<std::wstring>>{{"font", {L"entered", L"only_found"}}}));
    gFontMap().erase(L"present");
    gFontMap().erase(L"entered");
}

}  // namespace
