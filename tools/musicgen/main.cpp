// tolvane-musicgen RECIPE OUTPUT.ogg   renders a tune recipe (see Synth.h) to Ogg Vorbis.
// The stream serial number is fixed and no comment carries a date, so the same recipe
// always gives the same bytes.
#include "Synth.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>

namespace {

bool EncodeOgg(const synth::Mix& mix, double quality, std::vector<uint8_t>& out)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, mix.channels, mix.rate, static_cast<float>(quality)) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x746F6C76);

    ogg_page page;
    auto take = [&out](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    while (ogg_stream_flush(&stream, &page))
        take(page);

    const size_t frames = mix.Frames();
    const size_t ch = static_cast<size_t>(mix.channels);
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min<size_t>(1024, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (size_t c = 0; c < ch; ++c)
                    buffer[c][i] = mix.samples[(done + i) * ch + c];
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        } else {
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) {
                    take(page);
                    if (ogg_page_eos(&page))
                        eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

} // namespace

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
    std::vector<uint8_t> bytes;
    if (!EncodeOgg(mix, quality, bytes) || !synth::WriteFile(argv[2], bytes)) {
        std::fprintf(stderr, "tolvane-musicgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
