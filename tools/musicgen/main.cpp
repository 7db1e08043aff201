// tolvane-musicgen RECIPE OUTPUT.ogg   renders a tune recipe (see Synth.h) to Ogg Vorbis;
// the same recipe always gives the same bytes.
#include "Synth.h"
#include "VorbisWriter.h"

#include <cstdio>

// Renders a recipe to samples, encodes them and joins the pages into one file. RenderTune supplies
// both the mix and the quality the encoder needs, so it must succeed first. A wrong call returns
// 2, a failed step 1.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tolvane-musicgen RECIPE OUTPUT.ogg\n");
        return 2;
    }
    std::string text;
    if (!synth::ReadFile(argv[1], text)) {
        std::fprintf(stderr, "tolvane-musicgen: cannot read %s\n", argv[1]);
        return 1;
    }
    synth::Mix mix;
    synth::Error error;
    double quality = 0;
    if (!synth::RenderTune(text, mix, quality, error)) {
        std::fprintf(stderr, "%s\n", synth::Describe(argv[1], error).c_str());
        return 1;
    }
    // The serial is a constant, since a changing one would alter the bytes of every page.
    const std::vector<OggPage> pages =
        EncodeVorbis(mix.samples, mix.channels, mix.rate, static_cast<float>(quality), 0x746F6C76);
    std::vector<uint8_t> bytes;
    for (const OggPage& page : pages) {
        bytes.insert(bytes.end(), page.header.begin(), page.header.end());
        bytes.insert(bytes.end(), page.body.begin(), page.body.end());
    }
    // No pages means the encoder refused the format; nothing is written then.
    if (pages.empty() || !synth::WriteFile(argv[2], bytes)) {
        std::fprintf(stderr, "tolvane-musicgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
