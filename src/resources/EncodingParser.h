#pragma once
// Reads a file through the pack-file layer as wide characters: the byte-order mark
// chooses UTF-16 (LE or BE), UTF-8 or one byte per character; lines are counted,
// characters can be put back, and the first error is kept with its text.
// XMLParser and the font descriptor parser are built on it.

#include <cstdint>
#include <string>
#include <vector>

struct PakStream;

class EncodingParser {
public:
    EncodingParser();
    virtual ~EncodingParser();
    EncodingParser(const EncodingParser&) = delete;
    EncodingParser& operator=(const EncodingParser&) = delete;

    // Opens through PakFOpen ("rb"). On failure the line is 0 and the error is
    // "Unable to open file " + name.
    bool OpenFile(const std::string& fileName);
    // Line 1, no error, at the first character. The put-back stack is kept.
    virtual void Reset();

    // The next character; false at the end of the input or on an illegal sequence
    // (then the error "Illegal Character" is set).
    bool ReadChar(wchar_t& c);
    // The next ReadChar returns c (last put back, first read).
    void PutChar(wchar_t c) { mPutBack.push_back(c); }

    void SetError(const std::wstring& text);
    bool HasFailed() const { return mHasFailed; }
    std::wstring GetErrorText() const { return mErrorText; }
    int GetCurrentLine() const { return mLineNumber; }
    std::string GetFileName() const { return mFileName; }

protected:
    enum class CharReader { SingleByte, Utf16, Utf8 };

    std::string mFileName;
    std::wstring mErrorText;
    int mLineNumber = 1;
    PakStream* mStream = nullptr;
    bool mHasFailed = false;
    std::vector<wchar_t> mPutBack;
    CharReader mCharReader = CharReader::SingleByte;
    bool mFirstChar = true;
    bool mSwapBytes = false;

private:
    enum class Decoded { Char, End, Illegal };

    int ReadByte();  // -1 at the end
    Decoded ReadSingleByte(wchar_t& c);
    Decoded ReadUtf16(wchar_t& c);
    Decoded ReadUtf16Unit(uint32_t& unit);
    Decoded ReadUtf8(wchar_t& c);
    void CloseStream();

    uint8_t mBuffer[4096];
    int mBufferPos = 0;
    int mBufferLength = 0;
    bool mHasPendingUnit = false;  // a UTF-16 unit read ahead after a lone high surrogate
    uint32_t mPendingUnit = 0;
};
