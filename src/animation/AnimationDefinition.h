#pragma once
// The loaded scripts: one ScriptCommand per XML element inside an "animation", one
// AnimationDefinition per "animation", all owned by gAnimationDefinitionMap, and the
// loader AnimationStats that reads "animations.xml" with its includes.
//
// Definitions stay at fixed addresses for the life of the program: an Animator keeps
// pointers to a definition and to the command vectors inside it. The map is locked, so
// the main thread may look a name up while the loading thread fills it.

#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "resources/AssetIds.h"
#include "resources/Parser.h"

// Texts in the order of their UTF-16 code units (<0, 0, >0), as the data's texts were
// written: a character above U+FFFF sorts as its surrogate pair, below U+E000.
int CompareUtf16(std::wstring_view a, std::wstring_view b);

struct Utf16Less {
    using is_transparent = void;
    bool operator()(std::wstring_view a, std::wstring_view b) const
    {
        const size_t n = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < n; ++i) {
            if (a[i] == b[i])
                continue;
            if (static_cast<unsigned>(a[i]) <= 0xFFFF && static_cast<unsigned>(b[i]) <= 0xFFFF)
                return a[i] < b[i];
            return CompareUtf16(a.substr(i), b.substr(i)) < 0;
        }
        return a.size() < b.size();
    }
};

// The ordered attribute and variable maps of the script engine, in UTF-16 order; looked
// up by view, so a literal name costs no allocation.
using ScriptTextMap = std::map<std::wstring, std::wstring, Utf16Less>;

class ScriptCommand {
public:
    ScriptCommand() = default;
    // Sets the name and the command code that the interpreter dispatches on.
    explicit ScriptCommand(const std::wstring& name);

    std::wstring mName;
    ScriptTextMap mAttributes;  // every attribute but "if" and "unless"
    std::wstring mIf;
    std::wstring mUnless;
    std::vector<ScriptCommand> mChildren;
    int mCode = 0;  // ScriptCommandCode of mName
};

class AnimationDefinition {
public:
    std::wstring mName;
    std::vector<ScriptCommand> mCommands;
    // The level assets the script needs, gathered by the level loader; empty until then.
    LevelAssetSet mAssetSet;
};

class AnimationDefinitionMap {
public:
    // The definition under the name, inserted empty (and noted in the miss record) when missing.
    AnimationDefinition& Get(const std::wstring& name);
    // The same for the loader, which defines the name: nothing is noted.
    AnimationDefinition& Define(const std::wstring& name);
    bool Has(const std::wstring& name);
    size_t Size();
    std::vector<std::wstring> Names();
    // Every definition dropped; only for tests and tools that load script sets afresh
    // (no Animator may hold a definition then).
    void Clear();

private:
    std::mutex mLock;
    std::map<std::wstring, AnimationDefinition> mMap;
};

AnimationDefinitionMap& gAnimationDefinitionMap();

// Lets the application count the scripts in Init and read them in LoadResources.
void InstallScriptLoader();

AnimationDefinition& GetAnimationDefinition(const std::wstring& name);
bool HasAnimationDefinition(const std::wstring& name);

// Elements nested deeper than this inside an "animation" are dropped with a log line.
constexpr int kMaxScriptNesting = 1000;

class AnimationStats : public Parser {
public:
    // Reads "animations.xml" and every file it includes from "properties/". With
    // countOnly it only counts the "animation" elements (mCount); otherwise it fills
    // gAnimationDefinitionMap and reports one loading step per "animation".
    explicit AnimationStats(bool countOnly);
    // The same from another folder (ending in '/') and root file, with an optional step
    // report in place of the application's; tests and the fuzz target read their own sets.
    AnimationStats(bool countOnly, const std::string& folder, const std::string& rootFile,
                   std::function<void()> onStep = nullptr);

    void HandleElementStart(const std::wstring& name) override;
    void HandleElementEnd(const std::wstring& name) override;

    int mCount = 0;

private:
    void ReadAll(const std::string& folder, const std::string& rootFile);
    void QueueFile(const std::string& file);

    bool mCountOnly;
    std::function<void()> mOnStep;
    std::vector<std::string> mQueue;
    std::set<std::string> mQueued;  // normalised names: a file is read once, so include cycles end
    struct OpenVector {
        std::vector<ScriptCommand>* mCommands;
        AnimationDefinition* mOwner;  // the definition the vector belongs to; null for a sink
    };
    std::vector<OpenVector> mOpen;
    std::list<std::vector<ScriptCommand>> mSinks;  // where dropped elements and their children go
    std::string mCurrentFile;
};
