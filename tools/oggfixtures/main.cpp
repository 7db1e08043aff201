// Writes the Ogg Vorbis fixtures of the audio tests: short sine tones, and one file
// that reports more samples than it decodes.
//   oggfixtures OUTPUT_FOLDER

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Page {
    std::vector<unsigned char> header;
    std::vector<unsigned char> body;
};

std::vector<Page> Encode(int channels, long rate, double seconds, double hz, bool pagePerPacket = false)
{
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, channels, rate, 0.1f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);

    std::vector<Page> pages;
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
    while (ogg_stream_flush(&stream, &page))
        take(page);

    const long total = static_cast<long>(seconds * rate);
    long done = 0;
    bool eos = false;
    while (!eos) {
        const long n = std::min(1024L, total - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (long i = 0; i < n; ++i) {
                const double t = static_cast<double>(done + i) / rate;
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * (c + 1) * t));
            }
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

bool Write(const std::string& path, const std::vector<Page>& pages)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    for (const Page& p : pages) {
        std::fwrite(p.header.data(), 1, p.header.size(), f);
        std::fwrite(p.body.data(), 1, p.body.size(), f);
    }
    return std::fclose(f) == 0;
}

// Spoils the audio packets of the last page (valid checksum, same granule position),
// so the stream reports more samples than it decodes.
void Overstate(std::vector<Page>& pages)
{
    Page& last = pages.back();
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
