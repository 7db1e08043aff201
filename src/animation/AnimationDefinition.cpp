/*
 * Reads the script XML into the global map of animation definitions, and gives access to that map
 * and to the table of command names. AnimationStats works through a queue of files that grows as
 * includes are met, while a stack, mOpen, says which command list the next element goes into. The
 * same reader runs in two modes: a counting pass that leaves the map alone and a loading pass that
 * fills it. InstallScriptLoader publishes both as hooks. The map locks its own lookups, but the
 * references it returns are used outside the lock.
 */
#include "animation/AnimationDefinition.h"

#include <unordered_map>

#include "animation/ScriptCommands.h"
#include "resources/MissRecord.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "shell/GameApp.h"

namespace {

// Both directions of the command table, expanded from one macro list so that names and codes
// cannot drift apart. The views point at string literals, which live as long as the program.
struct CommandNames {
    std::unordered_map<std::wstring_view, int> mCodes;
    std::wstring_view mNames[kCommandCount] = {};

    CommandNames()
    {
        int code = kCommandUnknown;
#define TOLVANE_COMMAND_ENTRY(id, name)                                                                                \
    code = kCommand##id;                                                                                               \
    mNames[code] = L"" name;                                                                                           \
    mCodes.emplace(L"" name, code);
        TOLVANE_SCRIPT_COMMANDS(TOLVANE_COMMAND_ENTRY)
#undef TOLVANE_COMMAND_ENTRY
    }
};

const CommandNames& Names()
{
    static const CommandNames names;
    return names;
}

// The key under which an included file counts as already read.
std::string NormaliseFileName(const std::string& file)
{
    std::string key = MakeLowerNarrow(file);
    for (char& c : key)
        if (c == '\\')
            c = '/';
    return key;
}

// Includes name files of the data folder: no absolute path and no way up out of it.
bool IsDataFileName(const std::string& file)
{
    if (file.empty() || file[0] == '/' || file[0] == '\\' || file.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    // The bound includes file.size() so that the last part is checked too. Only a whole part equal
    // to ".." is refused: "a/../b" fails, "a..b" passes.
    while (start <= file.size()) {
        size_t end = file.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = file.size();
        if (file.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// The UTF-16 code units of one character (one or two); what UTF-16 cannot hold is U+FFFD.
int Utf16Units(wchar_t c, char16_t units[2])
{
    auto code = static_cast<uint32_t>(c);
    if (code > 0xFFFF && code <= 0x10FFFF) {
        // U+1F600 becomes 0xF600 here, which splits into 0xD83D and 0xDE00.
        code -= 0x10000;
        units[0] = static_cast<char16_t>(0xD800 + (code >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        return 2;
    }
    units[0] = static_cast<char16_t>(code > 0xFFFF ? 0xFFFD : code);
    return 1;
}

}  // namespace

// Orders text by UTF-16 units instead of whole characters, which matters above U+FFFF: U+1F600
// sorts before U+FFFD because its first unit is 0xD83D. A string that is a prefix of the other
// sorts first.
int CompareUtf16(std::wstring_view a, std::wstring_view b)
{
    char16_t unitsA[2] = {}, unitsB[2] = {};
    int countA = 0, countB = 0, atA = 0, atB = 0;
    size_t i = 0, j = 0;
    for (;;) {
        if (atA == countA) {
            // The second unit of a pair in b may still be pending here: a lone 0xD83D against
            // U+1F600 gives -1.
            if (i == a.size())
                return atB == countB && j == b.size() ? 0 : -1;
            countA = Utf16Units(a[i++], unitsA);
            atA = 0;
        }
        if (atB == countB) {
            if (j == b.size())
                return 1;
            countB = Utf16Units(b[j++], unitsB);
            atB = 0;
        }
        if (unitsA[atA] != unitsB[atB])
            return unitsA[atA] < unitsB[atB] ? -1 : 1;
        ++atA;
        ++atB;
    }
}

namespace {

int CountScripts()
{
    AnimationStats stats(true);
    return stats.mCount;
}

void LoadScripts()
{
    AnimationStats stats(false);
}

}  // namespace

void InstallScriptLoader()
{
    gScriptLoaderHooks = ScriptLoaderHooks{&CountScripts, &LoadScripts};
}

int LookupScriptCommand(std::wstring_view name)
{
    const auto& codes = Names().mCodes;
    auto it = codes.find(name);
    return it == codes.end() ? kCommandUnknown : it->second;
}

std::wstring_view ScriptCommandName(int code)
{
    if (code <= kCommandUnknown || code >= kCommandCount)
        return {};
    return Names().mNames[code];
}

ScriptCommand::ScriptCommand(const std::wstring& name) : mName(name), mCode(LookupScriptCommand(name))
{
}

// A name not yet in the map gets an empty definition, so the caller has something to refer to, the
// miss is noted only once, and Has reports the name from then on.
AnimationDefinition& AnimationDefinitionMap::Get(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(mLock);
    auto [it, added] = mMap.try_emplace(name);
    // The empty name is no script's: an object made without one plays it.
    if (added && !name.empty() && miss_record::IsOn())
        miss_record::Note(miss_record::kScript, name);
    return it->second;
}

AnimationDefinition& AnimationDefinitionMap::Define(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(mLock);
    return mMap[name];
}

bool AnimationDefinitionMap::Has(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(mLock);
    return mMap.count(name) != 0;
}

size_t AnimationDefinitionMap::Size()
{
    std::lock_guard<std::mutex> lock(mLock);
    return mMap.size();
}

std::vector<std::wstring> AnimationDefinitionMap::Names()
{
    std::lock_guard<std::mutex> lock(mLock);
    std::vector<std::wstring> names;
    names.reserve(mMap.size());
    for (const auto& [name, definition] : mMap)
        names.push_back(name);
    return names;
}

void AnimationDefinitionMap::Clear()
{
    std::lock_guard<std::mutex> lock(mLock);
    mMap.clear();
}

AnimationDefinitionMap& gAnimationDefinitionMap()
{
    // Never destroyed: widgets of static objects may still point into it at exit.
    static AnimationDefinitionMap* map = new AnimationDefinitionMap;
    return *map;
}

AnimationDefinition& GetAnimationDefinition(const std::wstring& name)
{
    return gAnimationDefinitionMap().Get(name);
}

bool HasAnimationDefinition(const std::wstring& name)
{
    return gAnimationDefinitionMap().Has(name);
}

AnimationStats::AnimationStats(bool countOnly) : mCountOnly(countOnly)
{
    // Set before ReadAll, which does all the reading inside the constructor and calls this once
    // per animation when loading.
    mOnStep = [] {
        if (gGameApp)
            gGameApp->AdvanceLoadingProgress();
    };
    ReadAll("properties/", "animations.xml");
}

AnimationStats::AnimationStats(bool countOnly, const std::string& folder, const std::string& rootFile,
                               std::function<void()> onStep)
    : mCountOnly(countOnly), mOnStep(std::move(onStep))
{
    ReadAll(folder, rootFile);
}

void AnimationStats::QueueFile(const std::string& file)
{
    if (!IsDataFileName(file)) {
        Log(FormatString(L"Script file %S is outside the data folder; not read", file.c_str()));
        return;
    }
    // Spelling variants share one key, so "Sub\A.xml" and "sub/a.xml" are read once; this also
    // ends include cycles.
    if (!mQueued.insert(NormaliseFileName(file)).second) {
        Log(FormatString(L"Script file %S is included again; read once", file.c_str()));
        return;
    }
    mQueue.push_back(file);
}

void AnimationStats::ReadAll(const std::string& folder, const std::string& rootFile)
{
    QueueFile(rootFile);
    // The queue grows while files are read: includes come after everything queued before them.
    for (size_t i = 0; i < mQueue.size(); ++i) {
        mCurrentFile = mQueue[i];
        // Entries left open by a file that broke off must not receive the next file's commands.
        mOpen.clear();
        LoadFile(folder + mQueue[i]);
    }
    mOpen.clear();
    mSinks.clear();
}

void AnimationStats::HandleElementStart(const std::wstring& name)
{
    // Includes are followed before the mode is looked at, so the counting pass visits the same
    // files as the loading pass.
    if (name == L"include") {
        QueueFile(NarrowString(GetAttribute(L"file")));
        return;
    }
    if (mCountOnly) {
        if (name == L"animation")
            ++mCount;
        return;
    }
    if (name == L"animations")
        return;
    if (name == L"animation") {
        ++mCount;
        AnimationDefinition& definition = gAnimationDefinitionMap().Define(GetAttribute(L"name"));
        bool open = false;
        for (const OpenVector& entry : mOpen)
            open = open || entry.mOwner == &definition;
        if (open) {
            // Resetting it would free the commands that are still being filled.
            Log(FormatString(L"Script %s is defined inside itself in %S; the inner one is dropped",
                             GetAttribute(L"name").c_str(), mCurrentFile.c_str()));
            mOpen.push_back({&mSinks.emplace_back(), nullptr});
        } else {
            // Overwritten in place, so a later script of the same name wins, and references handed
            // out by Get stay valid but see the new content.
            definition = AnimationDefinition();
            definition.mName = GetAttribute(L"name");
            mOpen.push_back({&definition.mCommands, &definition});
        }
        if (mOnStep)
            mOnStep();
        return;
    }
    if (mOpen.empty()) {
        Log(FormatString(L"Script command %s outside any animation in %S is ignored", name.c_str(),
                         mCurrentFile.c_str()));
        return;
    }
    if (mOpen.size() > static_cast<size_t>(kMaxScriptNesting)) {
        // The animation's own entry takes one place on the stack, hence the comparison with >
        // above. The null owner pushed below keeps this to one message per dropped subtree.
        if (mOpen.back().mOwner != nullptr)
            Log(FormatString(L"Script commands nested deeper than %d in %S are dropped", kMaxScriptNesting,
                             mCurrentFile.c_str()));
        mOpen.push_back({&mSinks.emplace_back(), nullptr});
        return;
    }
    OpenVector top = mOpen.back();
    // The pointer to mChildren pushed below stays good because a sibling, which could move this
    // command, is appended only after this element has closed and left mOpen.
    ScriptCommand& command = top.mCommands->emplace_back(name);
    for (const auto& [key, value] : mElement.mAttributes) {
        if (key == L"if")
            command.mIf = value;
        else if (key == L"unless")
            command.mUnless = value;
        else
            command.mAttributes.insert_or_assign(key, value);
    }
    mOpen.push_back({&command.mChildren, top.mOwner});
}

void AnimationStats::HandleElementEnd(const std::wstring& name)
{
    // Must skip the elements that pushed nothing at their start. A stray command outside any
    // animation pushed nothing either, but then the stack is empty here.
    if (mCountOnly || name == L"animations" || name == L"include")
        return;
    if (!mOpen.empty())
        mOpen.pop_back();
}
