/*
 * Runs float samples through the libvorbis analysis chain and collects the resulting Ogg pages.
 * Header packets go out first, then samples enter in chunks, and each finished block passes
 * through the bitrate manager into the Ogg stream. The loop ends at the page marked as end of
 * stream, not when the samples run out. The encoder states are cleared in reverse order of their
 * set-up.
 */
#include "VorbisWriter.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>

std::vector<OggPage> EncodeVorbis(const std::vector<float>& interleaved, int channels, long rate, float quality,
                                  int serial, bool pagePerPacket)
{
    std::vector<OggPage> pages;
    vorbis_info info;
    vorbis_info_init(&info);
    if (channels <= 0 || vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return pages;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    // Copies the bytes, because an ogg_page only points into buffers that the stream reuses.
    auto take = [&pages](const ogg_page& page) {
        pages.push_back({std::vector<unsigned char>(page.header, page.header + page.header_len),
                         std::vector<unsigned char>(page.body, page.body + page.body_len)});
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing forces the headers out at once, so that audio begins on a fresh page, as the format
    // requires.
    while (ogg_stream_flush(&stream, &page))
        take(page);

    const size_t ch = static_cast<size_t>(channels);
    const size_t frames = interleaved.size() / ch;
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        // 2500 frames go in as 1024, 1024 and 452, and then n is 0.
        const size_t n = std::min<size_t>(1024, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (size_t c = 0; c < ch; ++c)
                    buffer[c][i] = interleaved[(done + i) * ch + c];
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        } else {
            // Zero samples tell the encoder that the input has ended; without this no packet would
            // carry the end mark and the loop would not finish.
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (pagePerPacket ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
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
    return pages;
}
