// tolvane-sfxgen RECIPE OUTPUT.wav   renders a sound effect recipe to 16-bit PCM WAV.
// The recipe format is described in Synth.h; an error names the recipe line.
#include "Synth.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tolvane-sfxgen RECIPE OUTPUT.wav\n");
        return 2;
    }
    std::string text;
    if (!synth::ReadFile(argv[1], text)) {
        std::fprintf(stderr, "tolvane-sfxgen: cannot read %s\n", argv[1]);
        return 1;
    }
    synth::Mix mix;
    synth::Error error;
    if (!synth::RenderSfx(text, mix, error)) {
        std::fprintf(stderr, "%s\n", synth::Describe(argv[1], error).c_str());
        return 1;
    }
    if (!synth::WriteFile(argv[2], synth::EncodeWav(mix))) {
        std::fprintf(stderr, "tolvane-sfxgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
