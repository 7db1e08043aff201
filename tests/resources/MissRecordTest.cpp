/*
 * Checks the record of names that were looked up in a registry, not found, and entered with a
 * default. Each recorded registry is wrapped in three functions, so one test can run the same
 * steps on registries of different value types. A MissRecordScope turns recording on for its
 * lifetime, and the tests compare its names with the lookups made inside it. The registries are
 * global, so the tests erase the names they add.
 */
#include <gtest/gtest.h>

#include <functional>

#include "graphics/Color.h"
#include "resources/AssetIds.h"
#include "resources/Constants.h"
#include "resources/Localization.h"
#include "support/MissRecordScope.h"

namespace {

// One recorded registry: how to define a name, look one up, and forget both.
struct RecordedRegistry {
    // Must be the label under which the record files this registry's misses, since the test looks
    // the names up by it.
    const char* label;
    std::function<void(const std::wstring&)> define;
    std::function<void(const std::wstring&)> lookUp;
    std::function<void(const std::wstring&)> erase;
};

// The registry is captured by reference and has to outlive the returned functions, which the
// global ones do. The defined value is copied.
template <typename Value>
RecordedRegistry Entry(const char* label, Registry<Value>& registry, Value defined)
{
    return {label, [&registry, defined](const std::wstring& name) { registry.Set(name, defined); },
            [&registry](const std::wstring& name) {
                // The first call enters a missing name and the second then finds it.
                registry.Get(name);
                registry.GetRef(name);
            },
            [&registry](const std::wstring& name) { registry.Erase(name); }};
}

std::vector<RecordedRegistry> Registries()
{
    // The image type is spelled out because nullptr alone does not match Image*. A null image set
    // on purpose still counts as defined.
    return {
        Entry<Image*>(miss_record::kImage, gImageMap(), nullptr),
        Entry(miss_record::kSound, gSoundMap(), 7),
        Entry(miss_record::kVoice, gVoiceMap(), 7),
        Entry(miss_record::kMusic, gMusicMap(), 7),
        Entry(miss_record::kIntConstant, gIntConstantMap(), 7),
        Entry(miss_record::kRealConstant, gRealConstantMap(), 7.0f),
        Entry(miss_record::kColorConstant, gColorConstantMap(), Color(1, 2, 3)),
        Entry(miss_record::kText, gLocalizedTextMap(), std::wstring(L"text")),
    };
}

TEST(MissRecord, EachRegistryNotesTheNamesItEntersWithTheDefaultOnlyWhileOn)
{
    for (const RecordedRegistry& registry : Registries()) {
        SCOPED_TRACE(registry.label);
        // Entered before recording starts, so the same lookup inside the scope finds it and is not
        // a miss.
        registry.lookUp(L"missed while off");
        {
            MissRecordScope scope;
            EXPECT_TRUE(scope.Names().empty()) << "a new record starts empty";
            registry.define(L"defined");
            registry.lookUp(L"defined");
            registry.lookUp(L"missing");
            registry.lookUp(L"missing");
            registry.lookUp(L"missed while off");
            const auto names = scope.Names();
            // A registry with no misses does not appear at all, so there is one entry and not one
            // for each registry.
            ASSERT_EQ(names.size(), 1u);
            ASSERT_EQ(names.count(registry.label), 1u);
            EXPECT_EQ(names.at(registry.label), std::set<std::wstring>{L"missing"})
                << "once per name; neither defined names nor those already entered";
        }
        registry.lookUp(L"after");
        MissRecordScope scope;
        EXPECT_TRUE(scope.Names().empty()) << "nothing noted while off";
        // Left in place, these names would count as already entered if the test ran again in this
        // process.
        for (const wchar_t* name : {L"missed while off", L"defined", L"missing", L"after"})
            registry.erase(name);
    }
}

TEST(MissRecord, UnrecordedRegistriesAndPlainQueriesNoteNothing)
{
    MissRecordScope scope;
    // These two registries are not recorded, even though Get is called on names they lack.
    gImageAliasMap().Get(L"no alias");
    gDeferredImageMap().Get(L"no descriptor");
    Image* image = nullptr;
    // Find and Contains only ask, so even a recorded registry notes nothing.
    EXPECT_FALSE(gImageMap().Find(L"asked politely", image));
    EXPECT_FALSE(gSoundMap().Contains(L"asked politely"));
    scope.ExpectNone("queries that enter nothing");
    gImageAliasMap().Erase(L"no alias");
    gDeferredImageMap().Erase(L"no descriptor");
}

TEST(MissRecord, DescribeListsEveryNameUnderItsRegistry)
{
    EXPECT_EQ(miss_record::Describe({{"image", {L"A", L"B"}}, {"text", {L"level0_intro"}}}),
              "image: \"A\", \"B\"\ntext: \"level0_intro\"\n");
    EXPECT_EQ(miss_record::Describe({}), "");
}

}  // namespace
