#pragma once
// Windows virtual-key codes, the key numbers the widget toolkit and the debug
// keys expect in key messages. Letters and digits are their upper-case ASCII
// codes ('A' 0x41 .. 'Z' 0x5A, '0' 0x30 .. '9' 0x39).

namespace VirtualKey {
constexpr int Back = 0x08;
constexpr int Tab = 0x09;
constexpr int Clear = 0x0C;
constexpr int Return = 0x0D;
constexpr int Shift = 0x10;
constexpr int Control = 0x11;
constexpr int Menu = 0x12;  // Alt
constexpr int Pause = 0x13;
constexpr int Capital = 0x14;
constexpr int Escape = 0x1B;
constexpr int Space = 0x20;
constexpr int Prior = 0x21;  // Page Up
constexpr int Next = 0x22;   // Page Down
constexpr int End = 0x23;
constexpr int Home = 0x24;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
constexpr int Select = 0x29;
constexpr int Execute = 0x2B;
constexpr int Snapshot = 0x2C;  // Print Screen
constexpr int Insert = 0x2D;
constexpr int Delete = 0x2E;
constexpr int Help = 0x2F;
constexpr int LeftWindows = 0x5B;
constexpr int RightWindows = 0x5C;
constexpr int Apps = 0x5D;
constexpr int Sleep = 0x5F;
constexpr int Numpad0 = 0x60;  // .. Numpad9 = 0x69
constexpr int Multiply = 0x6A;
constexpr int Add = 0x6B;
constexpr int Separator = 0x6C;
constexpr int Subtract = 0x6D;
constexpr int Decimal = 0x6E;
constexpr int Divide = 0x6F;
constexpr int F1 = 0x70;  // .. F24 = 0x87
constexpr int NumLock = 0x90;
constexpr int ScrollLock = 0x91;
constexpr int BrowserBack = 0xA6;
constexpr int BrowserForward = 0xA7;
constexpr int BrowserRefresh = 0xA8;
constexpr int BrowserStop = 0xA9;
constexpr int BrowserSearch = 0xAA;
constexpr int BrowserFavorites = 0xAB;
constexpr int BrowserHome = 0xAC;
constexpr int VolumeMute = 0xAD;
constexpr int VolumeDown = 0xAE;
constexpr int VolumeUp = 0xAF;
constexpr int MediaNextTrack = 0xB0;
constexpr int MediaPrevTrack = 0xB1;
constexpr int MediaStop = 0xB2;
constexpr int MediaPlayPause = 0xB3;
constexpr int LaunchMail = 0xB4;
constexpr int LaunchMediaSelect = 0xB5;
constexpr int LaunchApp1 = 0xB6;
constexpr int LaunchApp2 = 0xB7;
constexpr int OemSemicolon = 0xBA;  // ;:
constexpr int OemPlus = 0xBB;       // =+
constexpr int OemComma = 0xBC;
constexpr int OemMinus = 0xBD;
constexpr int OemPeriod = 0xBE;
constexpr int OemSlash = 0xBF;         // /?
constexpr int OemBackquote = 0xC0;     // `~
constexpr int OemOpenBracket = 0xDB;   // [{
constexpr int OemBackslash = 0xDC;     // \|
constexpr int OemCloseBracket = 0xDD;  // ]}
constexpr int OemQuote = 0xDE;         // '"
constexpr int Oem102 = 0xE2;           // the extra key of ISO keyboards, <>
}  // namespace VirtualKey
