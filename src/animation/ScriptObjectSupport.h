#pragma once
// What the script commands that add, change and measure objects share: named images
// and fonts of the current command, alignment words, images made for script objects,
// and the player's name in shown texts.

#include <string>
#include <string_view>

class Animator;
class Font;
class Image;

// The largest side of an image a script makes ("add-rect", text objects).
constexpr int kMaxScriptImageSide = 16384;

// Script positions, sizes and offsets are held to +-2^29, so that sums and halvings of
// a few of them stay in an int.
constexpr int kScriptIntLimit = 536870912;
int ClampScriptInt(int value);
// The attribute as an int (absent: fallback), held to the limit.
int ScriptInt(const Animator& animator, std::wstring_view attribute, int fallback = 0);

// The registered image named by the attribute; none for an empty name.
Image* ScriptNamedImage(const Animator& animator, std::wstring_view attribute);
// The registered font named by the attribute; null when none is registered under it.
Font* ScriptNamedFont(const Animator& animator, std::wstring_view attribute);
// 1 for "center", 2 for the far word ("right", "bottom"), 0 otherwise: the halves of
// the size to subtract.
int ScriptAlignFactor(const std::wstring& word, const wchar_t* far);
// A new transparent image of that size, or null (with a log line naming the command)
// for a size an image cannot have.
Image* MakeScriptImage(int width, int height, const wchar_t* command);
// Every "[player]" replaced by the player's name; the search goes on after each
// inserted name, so a name that holds "[player]" ends.
std::wstring ReplacePlayerName(const std::wstring& text, const std::wstring& name);
// With the current player's name (none without an application).
std::wstring ReplacePlayerName(const std::wstring& text);
