// Ogg Vorbis encoding for our tools: interleaved float frames in, Ogg pages out.
// The serial number is the caller's and no comment carries a date, so the same samples
// always give the same bytes.
#pragma once

#include <vector>

struct OggPage {
    std::vector<unsigned char> header;
    std::vector<unsigned char> body;
};

// VBR at quality (-0.1 .. 1); pagePerPacket closes a page after every audio packet.
// Empty when the encoder rejects the format.
std::vector<OggPage> EncodeVorbis(const std::vector<float>& interleaved, int channels, long rate, float quality,
                                  int serial, bool pagePerPacket = false);
