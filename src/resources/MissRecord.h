#pragma once
// The miss record: while switched on, every name that a registry of the data is asked
// for and does not hold (an image, sound, voice, music track, font, text, constant or
// script that the data never defines) is noted under that registry's label. It is off
// in the product, where a lookup pays one relaxed load for it; tests switch it on to
// prove that a run of the game finds every name it needs.

#include <atomic>
#include <map>
#include <set>
#include <string>

namespace miss_record {

// Labels of the recorded registries.
inline constexpr const char* kImage = "image";
inline constexpr const char* kSound = "sound";
inline constexpr const char* kVoice = "voice";
inline constexpr const char* kMusic = "music";
inline constexpr const char* kFont = "font";
inline constexpr const char* kText = "text";
inline constexpr const char* kIntConstant = "int constant";
inline constexpr const char* kRealConstant = "real constant";
inline constexpr const char* kColorConstant = "colour constant";
inline constexpr const char* kScript = "script";

extern std::atomic<bool> gOn;

inline bool IsOn()
{
    return gOn.load(std::memory_order_relaxed);
}

// Empties the record and starts or stops recording.
void Start();
void Stop();
// Notes a missing name (cheap to call when off, but callers test IsOn first).
void Note(const char* label, const std::wstring& name);
// The names noted so far, by label.
std::map<std::string, std::set<std::wstring>> Names();
// One line per label: "image: A, B".
std::string Describe(const std::map<std::string, std::set<std::wstring>>& names);

}  // namespace miss_record
