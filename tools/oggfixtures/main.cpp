// Writes the Ogg Vorbis fixtures of the audio tests: short sine tones, and one file
// that reports more samples than it decodes.
//   oggfixtures OUTPUT_FOLDER

#include "VorbisWriter.h"

#include <ogg/ogg.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A tone of 0.5 amplitude at hz (channel c at (c + 1) x hz).
std::vector<OggPage> Encode(int channels, long rate, double seconds, double hz, bool pagePerPacket = false)
{
    const long total = static_cast<long>(seconds * rate);
    std::vector<float> samples;
    for (long i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<float>(0.5 * std::sin(2 * M_PI * hz * (c + 1) * t)));
    }
    return EncodeVorbis(samples, channels, rate, 0.1f, 1234, pagePerPacket);
}

bool Write(const std::string& path, const std::vector<OggPage>& pages)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    for (const OggPage& p : pages) {
        std::fwrite(p.header.data(), 1, p.header.size(), f);
        std::fwrite(p.body.data(), 1, p.body.size(), f);
    }
    return std::fclose(f) == 0;
}

// Spoils the audio packets of the last page (valid checksum, same granule position),
// so the stream reports more samples than it decodes.
void Overstate(std::vector<OggPage>& pages)
{
    OggPage& last = pages.back();
    for (unsigned char& b : last.body)
        b = 0xFF; // a set first bit marks a header packet, which the audio decoder rejects
    ogg_page page;
    page.header = last.header.data();
    page.header_len = static_cast<long>(last.header.size());
    page.body = last.body.data();
    page.body_len = static_cast<long>(last.body.size());
    ogg_page_checksum_set(&page);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: oggfixtures OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string out = argv[1];
    bool ok = Write(out + "/tone-mono-22050.ogg", Encode(1, 22050, 0.25, 440));
    ok = Write(out + "/tone-stereo-44100.ogg", Encode(2, 44100, 0.1, 330)) && ok;
    auto pages = Encode(1, 22050, 0.25, 440, true);
    Overstate(pages);
    ok = Write(out + "/overstated-length.ogg", pages) && ok;
    return ok ? 0 : 1;
}
