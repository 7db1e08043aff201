/*
 * Turns the bytes of a pack-layer stream into wide characters in two stages: ReadByte refills a
 * fixed buffer, and one of three decoders, chosen by OpenFile from the first bytes of the file,
 * builds a character from it. ReadChar sits in front, serving the put-back stack before it asks a
 * decoder. The decoders share mFirstChar, which marks the start of the input so that a byte-order
 * mark is dropped there and nowhere else. An illegal sequence is recorded through SetError and
 * stays recorded until Reset.
 */
#include "resources/EncodingParser.h"

#include "resources/PakInterface.h"
#include "base/StringUtils.h"

EncodingParser::EncodingParser() = default;

EncodingParser::~EncodingParser()
{
    CloseStream();
}

// Buffered bytes and the pending UTF-16 unit go with the stream, so nothing of one file leaks into
// the next. The null pointer keeps the destructor from closing a stream twice.
void EncodingParser::CloseStream()
{
    if (mStream)
        PakFClose(mStream);
    mStream = nullptr;
    mBufferPos = mBufferLength = 0;
    mHasPendingUnit = false;
}

bool EncodingParser::OpenFile(const std::string& fileName)
{
    CloseStream();
    mStream = PakFOpen(fileName.c_str(), "rb");
    if (!mStream) {
        mLineNumber = 0;
        SetError(L"Unable to open file " + WidenString(fileName));
        return false;
    }
    PakFSeek(mStream, 0, SEEK_END);
    long size = PakFTell(mStream);
    PakFSeek(mStream, 0, SEEK_SET);

    mCharReader = CharReader::SingleByte;
    uint8_t bom[3] = {};
    // The size test leaves files of zero or one byte as single-byte text. One element of two bytes
    // is requested, so a result of 1 means that both arrived.
    if (size >= 2 && PakFRead(bom, 2, 1, mStream) == 1) {
        if ((bom[0] == 0xFF && bom[1] == 0xFE) || (bom[0] == 0xFE && bom[1] == 0xFF))
            mCharReader = CharReader::Utf16;
    }
    PakFSeek(mStream, 0, SEEK_SET);
    if (mCharReader == CharReader::SingleByte && size >= 3 && PakFRead(bom, 3, 1, mStream) == 1) {
        if (bom[0] == 0xEF && bom[1] == 0xBB && bom[2] == 0xBF)
            mCharReader = CharReader::Utf8;
    }
    // The mark stays in the stream; the UTF-16 and UTF-8 readers skip it.
    PakFSeek(mStream, 0, SEEK_SET);
    // Little-endian is assumed until ReadUtf16 meets the mark and decides.
    mSwapBytes = false;
    mFileName = fileName;
    Reset();
    return true;
}

// Moves neither the stream nor the buffer; OpenFile has rewound the one and emptied the other
// before it calls this.
void EncodingParser::Reset()
{
    mLineNumber = 1;
    mHasFailed = false;
    mErrorText.clear();
    mFirstChar = true;
}

void EncodingParser::SetError(const std::wstring& text)
{
    mHasFailed = true;
    mErrorText = text;
}

int EncodingParser::ReadByte()
{
    // A 5000-byte file is served by refills of 4096 and 904 bytes; the next one yields 0 and
    // reports the end. The length is put back to 0 so that a negative count never stays in it.
    if (mBufferPos >= mBufferLength) {
        if (!mStream)
            return -1;
        mBufferLength = PakFRead(mBuffer, 1, sizeof mBuffer, mStream);
        mBufferPos = 0;
        if (mBufferLength <= 0) {
            mBufferLength = 0;
            return -1;
        }
    }
    return mBuffer[mBufferPos++];
}

EncodingParser::Decoded EncodingParser::ReadSingleByte(wchar_t& c)
{
    int b = ReadByte();
    if (b < 0)
        return Decoded::End;
    c = static_cast<wchar_t>(b);
    return Decoded::Char;
}

EncodingParser::Decoded EncodingParser::ReadUtf16Unit(uint32_t& unit)
{
    // A unit read ahead comes before new bytes, or the order of the text would change.
    if (mHasPendingUnit) {
        mHasPendingUnit = false;
        unit = mPendingUnit;
        return Decoded::Char;
    }
    int lo = ReadByte();
    int hi = lo < 0 ? -1 : ReadByte();
    if (hi < 0)
        return Decoded::End;  // fewer than two bytes left
    // The bytes 41 00 give 0x0041; with mSwapBytes set, 00 41 gives the same.
    unit = mSwapBytes ? (uint32_t(lo) << 8 | uint32_t(hi)) : (uint32_t(hi) << 8 | uint32_t(lo));
    return Decoded::Char;
}

EncodingParser::Decoded EncodingParser::ReadUtf16(wchar_t& c)
{
    uint32_t unit = 0;
    if (ReadUtf16Unit(unit) != Decoded::Char)
        return Decoded::End;
    if (mFirstChar) {
        mFirstChar = false;
        // Read as little-endian, the big-endian mark FE FF arrives as 0xFFFE, which is what turns
        // swapping on. The unit after the mark then takes its place.
        if (unit == 0xFEFF || unit == 0xFFFE) {
            mSwapBytes = unit == 0xFFFE;
            if (ReadUtf16Unit(unit) != Decoded::Char)
                return Decoded::End;
        }
    }
    // A character is one wchar_t here: a surrogate pair becomes its code point.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        uint32_t next = 0;
        if (ReadUtf16Unit(next) == Decoded::Char) {
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
            } else {
                // The high surrogate had no partner: it is returned as it stands, and the unit
                // read after it waits for the next call.
                mHasPendingUnit = true;
                mPendingUnit = next;
            }
        }
    }
    c = static_cast<wchar_t>(unit);
    return Decoded::Char;
}

EncodingParser::Decoded EncodingParser::ReadUtf8(wchar_t& c)
{
    // Goes round again only after a leading byte-order mark.
    for (;;) {
        int lead = ReadByte();
        if (lead < 0)
            return Decoded::End;
        uint32_t value = 0;
        int length = 0;
        if (lead < 0x80) {
            value = uint32_t(lead);
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            value = uint32_t(lead & 0x1F);
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            value = uint32_t(lead & 0x0F);
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            value = uint32_t(lead & 0x07);
            length = 4;
        } else if ((lead & 0xFC) == 0xF8) {
            // Five-byte forms are taken in whole, but the smallest one that is not overlong is
            // 0x200000, so the range test below rejects them.
            value = uint32_t(lead & 0x03);
            length = 5;
        } else {
            return Decoded::Illegal;  // 10xxxxxx, 1111110x, FE, FF
        }
        for (int i = 1; i < length; ++i) {
            int cont = ReadByte();
            // Input that ends inside a sequence counts as illegal, not as a normal end.
            if (cont < 0 || (cont & 0xC0) != 0x80)
                return Decoded::Illegal;
            if (i == 1) {
                // Overlong forms spell a value in more bytes than it needs: E0 9F BF would be
                // 0x7FF, which fits in two. The lead and the first continuation byte are enough to
                // tell.
                bool overlong = (length == 2 && lead <= 0xC1) || (length == 3 && lead == 0xE0 && cont < 0xA0) ||
                                (length == 4 && lead == 0xF0 && cont < 0x90) ||
                                (length == 5 && lead == 0xF8 && cont < 0x88);
                if (overlong)
                    return Decoded::Illegal;
            }
            // E2 82 AC runs 2, 2 * 64 + 2 = 130, 130 * 64 + 44 = 0x20AC.
            value = value * 64 + uint32_t(cont & 0x3F);
        }
        if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF || value > 0x10FFFF)
            return Decoded::Illegal;
        bool first = mFirstChar;
        mFirstChar = false;
        if (value == 0xFEFF && first)
            continue;
        c = static_cast<wchar_t>(value);
        return Decoded::Char;
    }
}

bool EncodingParser::ReadChar(wchar_t& c)
{
    if (!mPutBack.empty()) {
        c = mPutBack.back();
        mPutBack.pop_back();
    } else {
        Decoded d = Decoded::End;
        switch (mCharReader) {
        case CharReader::SingleByte: d = ReadSingleByte(c); break;
        case CharReader::Utf16: d = ReadUtf16(c); break;
        case CharReader::Utf8: d = ReadUtf8(c); break;
        }
        if (d == Decoded::Illegal) {
            SetError(L"Illegal Character");
            return false;
        }
        if (d == Decoded::End)
            return false;
        // The other two decoders clear the flag themselves, because they need its old value to
        // recognise the mark.
        if (mCharReader == CharReader::SingleByte)
            mFirstChar = false;
    }
    if (c == L'\n')
        ++mLineNumber;
    return true;
}
