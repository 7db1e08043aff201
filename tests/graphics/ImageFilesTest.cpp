// Image file readers and writers and LoadImageData's name rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include <png.h>
#include <zlib.h>

#include "ImageFileFixtures.h"
#include "graphics/ImageFiles.h"
#include "resources/PakInterface.h"
#include "resources/PakWriter.h"

using fixtures::Bytes;

namespace {

// Copies the pixels row by row as 0xAARRGGBB values, so that whole images compare with one
// EXPECT_EQ. The image must not be null.
std::vector<uint32_t> Pixels(const ImageData& image)
{
    return std::vector<uint32_t>(image.GetBits(), image.GetBits() + size_t(image.GetWidth()) * image.GetHeight());
}

// The caller takes ownership of the returned image. The pixels are copied without a check, so
// there must be no more than width * height of them.
ImageData* NewImage(int width, int height, std::vector<uint32_t> pixels)
{
    auto* image = new ImageData;
    EXPECT_TRUE(image->Allocate(width, height));
    std::copy(pixels.begin(), pixels.end(), image->GetBits());
    return image;
}

// Writes through WritePNGImage, so the tests that use it depend on that writer too. A failed
// ASSERT leaves just this helper, and the calling test goes on.
void WriteRgbaPng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels)
{
    std::unique_ptr<ImageData> image(NewImage(width, height, pixels));
    ASSERT_TRUE(WritePNGImage(path, image.get()));
}

std::unique_ptr<ImageData> Load(const std::string& name, bool alpha = true)
{
    return std::unique_ptr<ImageData>(LoadImageData(name, alpha));
}

} // namespace

TEST(ImageSize, CapsSidesAndPixelCount)
{
    EXPECT_TRUE(ImageSizeAllowed(1, 1));
    // 16384 * 4096 is exactly 64 * 1024 * 1024 pixels, the largest count allowed. One more row is
    // refused below, although both sides are within their own limit.
    EXPECT_TRUE(ImageSizeAllowed(16384, 4096));
    EXPECT_FALSE(ImageSizeAllowed(16385, 1));
    EXPECT_FALSE(ImageSizeAllowed(16384, 4097));   // over 64 Mpixel
    EXPECT_FALSE(ImageSizeAllowed(0, 10));
    EXPECT_FALSE(ImageSizeAllowed(-1, 10));
    ImageData image;
    // The product of these sides does not fit into a signed 32-bit int, so the check must not
    // compute it in one. A refused Allocate leaves the image without pixels and with zero width.
    EXPECT_FALSE(image.Allocate(65535, 65535));
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
}

TEST(LoadImageData, ExtensionSearchAndExactExtensions)
{
    std::string dir = fixtures::TestFolder();
    WriteRgbaPng(dir + "pic.png", 1, 1, {0xFF112233});
    // These three files hold valid PNG data under other extensions. None of them may load, which
    // shows that the name picks the reader and the contents are not probed.
    fixtures::WriteFile(dir + "photo.JPG", fixtures::ReadFile(dir + "pic.png"));
    fixtures::WriteFile(dir + "art.j2k", fixtures::ReadFile(dir + "pic.png"));
    fixtures::WriteFile(dir + "art.bmp", fixtures::ReadFile(dir + "pic.png"));
    fixtures::TgaHeader tga;
    tga.width = tga.height = 1;
    fixtures::WriteFile(dir + "only.tga", fixtures::MakeTga(tga, {0xFF445566}));
    std::filesystem::create_directories(dir + "dir.v2");
    WriteRgbaPng(dir + "dir.v2/pic.png", 1, 1, {0xFF778899});

    // A name with an extension stands for that one file: "pic.gif" does not fall back to pic.png,
    // and "art.jp2" does not find art.j2k. A name without one is tried with the known extensions.
    // Both kinds of slash separate folders.
    struct Case {
        const char* name;
        bool loads;
        uint32_t pixel;
    } cases[] = {
        {"pic", true, 0xFF112233},     {"pic.png", true, 0xFF112233}, {"pic.gif", false, 0},
        {"only", true, 0xFF445566},    {"only.tga", true, 0xFF445566}, {"only.png", false, 0},
        {"photo.JPG", false, 0},       {"photo", false, 0},           {"art.j2k", false, 0},
        {"art.jp2", false, 0},         {"art.bmp", false, 0},         {"missing", false, 0},
        // A '.' in a folder name is no extension.
        {"dir.v2/pic", true, 0xFF778899}, {"dir.v2\\pic", true, 0xFF778899},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Alpha images are switched off, so the result depends on the name search alone.
        auto image = Load(dir + c.name, false);
        ASSERT_EQ(image != nullptr, c.loads);
        if (image) {
            EXPECT_EQ(image->GetBits()[0], c.pixel);
        }
    }
}

TEST(LoadImageData, AlphaImageGivesAlphaFromItsBlueChannel)
{
    std::string dir = fixtures::TestFolder();
    WriteRgbaPng(dir + "button.png", 2, 1, {0xFF102030, 0x80405060});
    // The second pixel has full red and green but no blue. Its result is alpha 0, which tells the
    // blue channel apart from brightness or the file's own alpha.
    WriteRgbaPng(dir + "_button.png", 2, 1, {0xFF0000C0, 0xFFFFFF00});
    for (const char* name : {"button", "button.png"}) {
        auto image = Load(dir + name);
        ASSERT_NE(image, nullptr);
        // Alpha is replaced, not multiplied: the first pixel goes from FF to C0 and the second
        // from 80 to 00, while the colours stay as they were, even under zero alpha.
        EXPECT_EQ(Pixels(*image), (std::vector<uint32_t>{0xC0102030, 0x00405060})) << name;
    }
    // Without the alpha flag the companion file is not applied and the picture keeps its own
    // alpha.
    auto plain = Load(dir + "button", false);
    EXPECT_EQ(Pixels(*plain), (std::vector<uint32_t>{0xFF102030, 0x80405060}));
}

TEST(LoadImageData, AlphaImageAloneBecomesWhiteWithThatAlpha)
{
    std::string dir = fixtures::TestFolder();
    // There is no "mask.png", so the alpha image is the sole source. Blue 80 and 01 become the
    // alpha of white pixels; the file's own alpha values, FF and 00, do not count.
    WriteRgbaPng(dir + "_mask.png", 2, 1, {0xFF000080, 0x00FFFF01});
    auto image = Load(dir + "mask");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(*image), (std::vector<uint32_t>{0x80FFFFFF, 0x01FFFFFF}));
}

TEST(LoadImageData, AlphaImageOfOtherSizeIsIgnored)
{
    std::string dir = fixtures::TestFolder();
    WriteRgbaPng(dir + "icon.png", 2, 1, {0x11223344, 0x55667788});
    // One pixel cannot cover a picture of two, so the picture loads with its own alpha, 11 and 55,
    // instead of failing.
    WriteRgbaPng(dir + "_icon.png", 1, 1, {0xFF0000FF});
    auto image = Load(dir + "icon");
    EXPECT_EQ(Pixels(*image), (std::vector<uint32_t>{0x11223344, 0x55667788}));
}

TEST(LoadImageData, TrailingUnderscoreNameIsTheSecondAlphaCandidate)
{
    std::string dir = fixtures::TestFolder();
    WriteRgbaPng(dir + "logo.png", 1, 1, {0xFFABCDEF});
    // There is no "_logo.png", so the search goes on to "logo_", whose blue value 42 becomes the
    // alpha.
    WriteRgbaPng(dir + "logo_.png", 1, 1, {0xFF000042});
    EXPECT_EQ(Load(dir + "logo")->GetBits()[0], 0x42ABCDEFu);
    // With an extension, the second candidate is "logo.png_", which no reader takes.
    EXPECT_EQ(Load(dir + "logo.png")->GetBits()[0], 0xFFABCDEFu);
}

TEST(PngFile, WriteThenReadIsExact)
{
    std::string dir = fixtures::TestFolder();
    // The fixed seed makes a failure repeatable. Random pixels include low alpha with arbitrary
    // colour, so a writer or reader that multiplied colour by alpha would be caught. The odd sizes
    // help to show mistakes in row lengths.
    std::mt19937 random(7);
    std::vector<uint32_t> pixels(37 * 23);
    for (uint32_t& p : pixels)
        p = random();
    WriteRgbaPng(dir + "noise.png", 37, 23, pixels);
    std::unique_ptr<ImageData> image(ReadPNGImage(dir + "noise.png"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 37);
    EXPECT_EQ(image->GetHeight(), 23);
    EXPECT_EQ(Pixels(*image), pixels);
}

TEST(PngFile, WriterStoresRgbaBytes)
{
    std::string dir = fixtures::TestFolder();
    WriteRgbaPng(dir + "one.png", 1, 1, {0x80FF0000});
    int width = 0, height = 0;
    // Read back through libpng directly, so that a channel swap made by both the writer and the
    // reader cannot cancel out. 0x80FF0000 must be stored as red, green, blue, alpha: FF 00 00 80.
    EXPECT_EQ(fixtures::ReadPngRgba(dir + "one.png", width, height), (Bytes{0xFF, 0x00, 0x00, 0x80}));
    EXPECT_FALSE(WritePNGImage(dir + "no/such/folder.png", nullptr));
    std::unique_ptr<ImageData> image(NewImage(1, 1, {0}));
    EXPECT_FALSE(WritePNGImage(dir + "no/such/folder.png", image.get()));
}

// Each case writes one PNG layout and lists the 0xAARRGGBB pixels that ReadPNGImage must give for
// it, whatever the sample format in the file.
TEST(PngFile, LayoutsBecomeRgbaRows)
{
    std::string dir = fixtures::TestFolder();
    struct Case {
        const char* name;
        fixtures::PngLayout layout;
        std::vector<uint32_t> expected;
    };
    std::vector<Case> cases;
    {
        fixtures::PngLayout s;   // RGB: alpha becomes 0xFF
        s.width = 2, s.colorType = PNG_COLOR_TYPE_RGB;
        s.rows = {{1, 2, 3, 4, 5, 6}};
        cases.push_back({"rgb", s, {0xFF010203, 0xFF040506}});
    }
    {
        fixtures::PngLayout s;   // palette with tRNS: per-pixel alpha
        s.width = 3, s.bitDepth = 8, s.colorType = PNG_COLOR_TYPE_PALETTE;
        s.palette = {0xFF0000, 0x00FF00, 0x0000FF};
        // Two alpha values for three colours: the third colour has none and must come out opaque.
        // The first keeps its red although its alpha is 0.
        s.transparency = {0x00, 0x80};
        s.rows = {{0, 1, 2}};
        cases.push_back({"palette-trns", s, {0x00FF0000, 0x8000FF00, 0xFF0000FF}});
    }
    {
        fixtures::PngLayout s;   // 2-bit grey expands to 8 bits, grey to RGB
        s.width = 4, s.bitDepth = 2, s.colorType = PNG_COLOR_TYPE_GRAY;
        // 0x1B is 00 01 10 11 in binary. Two-bit samples are scaled by 0x55, so that 3 becomes FF
        // and not 03 or C0.
        s.rows = {{0x1B}};     // samples 0, 1, 2, 3
        cases.push_back({"grey2", s, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}});
    }
    {
        fixtures::PngLayout s;   // grey + alpha
        s.width = 1, s.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        s.rows = {{0x40, 0x90}};
        cases.push_back({"grey-alpha", s, {0x90404040}});
    }
    {
        fixtures::PngLayout s;   // 16 bits per channel: high bytes kept
        s.width = 2, s.bitDepth = 16, s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        // Samples are stored high byte first. 12 FF must become 12: rounding to the nearest value
        // would give 13, so the low bytes are chosen to show the difference.
        s.rows = {{0x12, 0xFF, 0x34, 0x00, 0x56, 0x80, 0x78, 0x01, 0xAB, 0, 0xCD, 0, 0xEF, 0, 0x01, 0}};
        cases.push_back({"rgba16", s, {0x78123456, 0x01ABCDEF}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + c.name + ".png";
        fixtures::WritePng(path, c.layout);
        std::unique_ptr<ImageData> image(ReadPNGImage(path));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Pixels(*image), c.expected);
    }
}

// Stores the same picture in three ways and expects equal pixels, with the plain file as the
// reference.
TEST(PngFile, InterlacedAndSixteenBitMatchThePlainFile)
{
    std::string dir = fixtures::TestFolder();
    // Neither side is a multiple of 8, the size of the Adam7 pattern, so the interlace passes end
    // in partial blocks.
    const int width = 13, height = 11;
    fixtures::PngLayout plain, interlaced, deep;
    plain.width = interlaced.width = deep.width = width;
    plain.height = interlaced.height = deep.height = height;
    deep.bitDepth = 16;
    interlaced.interlace = PNG_INTERLACE_ADAM7;
    std::mt19937 random(3);
    for (int y = 0; y < height; ++y) {
        Bytes row, wide;
        for (int i = 0; i < width * 4; ++i) {
            uint8_t v = uint8_t(random());
            row.push_back(v);
            wide.push_back(v);
            // The low byte of the 16-bit sample is random and differs from the plain file, so the
            // pixels match just when the reader drops it.
            wide.push_back(uint8_t(random()));
        }
        plain.rows.push_back(row);
        interlaced.rows.push_back(row);
        deep.rows.push_back(wide);
    }
    fixtures::WritePng(dir + "plain.png", plain);
    fixtures::WritePng(dir + "adam7.png", interlaced);
    fixtures::WritePng(dir + "deep.png", deep);
    std::unique_ptr<ImageData> a(ReadPNGImage(dir + "plain.png"));
    std::unique_ptr<ImageData> b(ReadPNGImage(dir + "adam7.png"));
    std::unique_ptr<ImageData> c(ReadPNGImage(dir + "deep.png"));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(Pixels(*a), Pixels(*b));
    EXPECT_EQ(Pixels(*a), Pixels(*c));
}

TEST(PngFile, BadFilesGiveNull)
{
    std::string dir = fixtures::TestFolder();
    WriteRgbaPng(dir + "good.png", 8, 8, std::vector<uint32_t>(64, 0xFF00FF00));
    Bytes good = fixtures::ReadFile(dir + "good.png");
    Bytes truncated(good.begin(), good.begin() + long(good.size() / 2));
    Bytes corrupt = good;
    corrupt[40] ^= 0xFF;   // inside the image data: CRC mismatch
    Bytes huge = good;   // IHDR width 20000, with a valid CRC: refused by the size cap
    // The width is stored high byte first at offsets 16 to 19, and 0x4E20 is 20000.
    huge[16] = 0, huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20;
    // A chunk's CRC covers its four type bytes and its data, here 4 + 13 = 17 bytes from offset
    // 12. Without a matching CRC the file would be refused as damaged before the size cap came
    // into play.
    uLong crc = crc32(0, huge.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        huge[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, Bytes>>{
             {"empty", {}}, {"text", {'h', 'e', 'l', 'l', 'o'}}, {"truncated", truncated},
             {"corrupt", corrupt}, {"huge", huge}}) {
        SCOPED_TRACE(name);
        fixtures::WriteFile(dir + name + ".png", bytes);
        // The unique_ptr frees the image should a reader return one here, so a failing case does
        // not leak.
        EXPECT_EQ(std::unique_ptr<ImageData>(ReadPNGImage(dir + name + ".png")), nullptr);
    }
    EXPECT_EQ(ReadPNGImage(dir + "absent.png"), nullptr);
}

TEST(JpegFile, GreyscaleLoadsOpaqueGrey)
{
    std::string dir = fixtures::TestFolder();
    fixtures::WriteJpeg(dir + "grey.jpg", 4, 4, 1, Bytes(16, 0x6B), 95);
    std::unique_ptr<ImageData> image(ReadJPEGImage(dir + "grey.jpg"));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), 4);
    ASSERT_EQ(image->GetHeight(), 4);
    // One component must spread to three equal channels with full alpha. JPEG is lossy, so even a
    // flat grey may be off by one.
    for (uint32_t p : Pixels(*image)) {
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
        EXPECT_EQ(p & 0xFF, (p >> 16) & 0xFF);
        EXPECT_NEAR(int(p & 0xFF), 0x6B, 1);
    }
}

TEST(JpegFile, WriteThenReadKeepsColoursClose)
{
    std::string dir = fixtures::TestFolder();
    std::vector<uint32_t> pixels;
    // A smooth gradient, because JPEG changes sharp edges far more than the tolerance of 12 would
    // allow. The alpha of 0x40 is there to be lost.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            pixels.push_back(0x40000000u | uint32_t(x * 10) << 16 | uint32_t(y * 15) << 8 | 0x80);
    std::unique_ptr<ImageData> source(NewImage(24, 16, pixels));
    ASSERT_TRUE(WriteJPEGImage(dir + "out.jpg", source.get()));
    std::unique_ptr<ImageData> image(ReadJPEGImage(dir + "out.jpg"));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), 24);
    auto read = Pixels(*image);
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i] >> 24, 0xFFu);   // alpha dropped on write, opaque on read
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((read[i] >> shift) & 0xFF), int((pixels[i] >> shift) & 0xFF), 12);
    }
    EXPECT_FALSE(WriteJPEGImage(dir + "no/such/folder.jpg", source.get()));
}

// Refuses four-component files and files that end before the picture data. Unlike a truncated PNG,
// a JPEG cut near its end still loads.
TEST(JpegFile, FourComponentsAndBrokenFilesGiveNull)
{
    std::string dir = fixtures::TestFolder();
    fixtures::WriteJpeg(dir + "cmyk.jpg", 8, 8, 4, Bytes(8 * 8 * 4, 0x30), 90);
    EXPECT_EQ(std::unique_ptr<ImageData>(ReadJPEGImage(dir + "cmyk.jpg")), nullptr);

    fixtures::WriteJpeg(dir + "good.jpg", 8, 8, 3, Bytes(8 * 8 * 3, 0x90), 90);
    Bytes good = fixtures::ReadFile(dir + "good.jpg");
    fixtures::WriteFile(dir + "empty.jpg", {});
    // Thirty bytes end inside the header segments, before the decoder has what it needs to start
    // on the picture.
    fixtures::WriteFile(dir + "header.jpg", Bytes(good.begin(), good.begin() + 30));
    fixtures::WriteFile(dir + "text.jpg", {'n', 'o', 'p', 'e'});
    for (const char* name : {"empty.jpg", "header.jpg", "text.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(std::unique_ptr<ImageData>(ReadJPEGImage(dir + name)), nullptr);
    }
    // Data cut inside the scan still yields the picture, the rest filled in by the decoder.
    fixtures::WriteFile(dir + "cut.jpg", Bytes(good.begin(), good.end() - 10));
    std::unique_ptr<ImageData> cut(ReadJPEGImage(dir + "cut.jpg"));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->GetWidth(), 8);
}

namespace {

// Decodes from memory, so the GIF tests can patch single bytes without writing a file. A null
// result means that the stream was refused.
std::unique_ptr<ImageData> DecodeGif(const Bytes& bytes)
{
    MemoryImageInput input(bytes.data(), bytes.size());
    return std::unique_ptr<ImageData>(DecodeGIFImage(input));
}

std::unique_ptr<ImageData> DecodeTga(const Bytes& bytes)
{
    MemoryImageInput input(bytes.data(), bytes.size());
    return std::unique_ptr<ImageData>(DecodeTGAImage(input));
}

// Black, red, green and blue. Four colours need two-bit indices, hence the minCodeSize of 2 in the
// tests that use it.
const std::vector<uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

} // namespace

TEST(GifFile, DecodesPaletteAndTransparentIndex)
{
    std::vector<uint8_t> indices = {0, 1, 2, 3, 3, 2, 1, 0};
    // In the local case the global table is black, so reading colours from the wrong table would
    // fail the comparison.
    for (bool local : {false, true}) {
        fixtures::GifOptions options;
        options.minCodeSize = 2;
        options.localTable = local;
        options.transparentIndex = 3;
        auto image = DecodeGif(fixtures::MakeGif(4, 2, kPalette, indices, options));
        ASSERT_NE(image, nullptr);
        // Index 3 is transparent and becomes 0, colour included, not blue with zero alpha. The
        // other pixels are opaque.
        EXPECT_EQ(Pixels(*image), (std::vector<uint32_t>{0xFF000000, 0xFFFF0000, 0xFF00FF00, 0, 0, 0xFF00FF00,
                                                         0xFFFF0000, 0xFF000000}));
    }
}

TEST(GifFile, LongCompressibleStreamRoundTrips)
{
    // Enough repetitive data to grow the codes to 12 bits and fill the table several times.
    const int width = 300, height = 200;
    std::mt19937 random(11);
    std::vector<uint8_t> indices;
    // One index in five is random and the others follow runs of seven, which gives the encoder
    // both new strings and repeated ones.
    for (int i = 0; i < width * height; ++i)
        indices.push_back(uint8_t(random() % 5 == 0 ? random() % 256 : (i / 7) % 256));
    std::vector<uint32_t> palette;
    // The lowest byte is i * 3 modulo 256, which differs for each index, so a wrong index cannot
    // pass as the right colour.
    for (uint32_t i = 0; i < 256; ++i)
        palette.push_back(i * 0x010203u & 0xFFFFFF);
    auto image = DecodeGif(fixtures::MakeGif(width, height, palette, indices));
    ASSERT_NE(image, nullptr);
    // ASSERT stops at the first wrong pixel. After one bad code the rest would be wrong as well
    // and print thousands of messages.
    for (size_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(image->GetBits()[i], 0xFF000000u | palette[indices[i]]) << i;
}

TEST(GifFile, InterlacedRowsGoToTheirPasses)
{
    const int height = 11;
    std::vector<uint8_t> fileOrder;   // one index per row: the row's position in the file
    std::vector<uint32_t> palette;
    // The image is one pixel wide and colour i has the value i, so a pixel names the file row it
    // came from.
    for (int i = 0; i < height; ++i) {
        fileOrder.push_back(uint8_t(i));
        palette.push_back(uint32_t(i));
    }
    fixtures::GifOptions options;
    options.interlaced = true;
    auto image = DecodeGif(fixtures::MakeGif(1, height, palette, fileOrder, options));
    ASSERT_NE(image, nullptr);
    // The four passes for 11 rows: from 0 in steps of 8 (0, 8), from 4 in steps of 8 (4), from 2
    // in steps of 4 (2, 6, 10) and from 1 in steps of 2.
    const int rowOrder[] = {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9};
    for (int i = 0; i < height; ++i)
        EXPECT_EQ(image->GetBits()[rowOrder[i]], 0xFF000000u | uint32_t(i)) << "file row " << i;
}

// Patches a small valid GIF at known offsets. Errors before the pixels give null, while errors in
// the code stream keep what was decoded so far.
TEST(GifFile, MalformedStreamsAreRefusedOrStopSafely)
{
    std::vector<uint8_t> indices(16, 1);
    fixtures::GifOptions options;
    options.minCodeSize = 2;
    Bytes good = fixtures::MakeGif(4, 4, kPalette, indices, options);
    // Header 13 + table 12 = 25; descriptor 25..34; minimum code size at 35.
    ASSERT_EQ(good[35], 2);

    // Each call patches its own copy, so good stays valid for the cases that follow.
    auto withCodeSize = [&](int size) {
        Bytes b = good;
        b[35] = uint8_t(size);
        return b;
    };
    EXPECT_EQ(DecodeGif(withCodeSize(1)), nullptr);
    EXPECT_EQ(DecodeGif(withCodeSize(9)), nullptr);
    EXPECT_EQ(DecodeGif(withCodeSize(12)), nullptr);

    Bytes badSignature = good;
    badSignature[3] = '9', badSignature[4] = '0';
    EXPECT_EQ(DecodeGif(badSignature), nullptr);
    EXPECT_EQ(DecodeGif(Bytes(good.begin(), good.begin() + 30)), nullptr);   // descriptor cut
    Bytes zeroWidth = good;
    // The frame descriptor starts at 25 with ',' and two 16-bit offsets, so its width sits at 30
    // and 31.
    zeroWidth[30] = zeroWidth[31] = 0;
    EXPECT_EQ(DecodeGif(zeroWidth), nullptr);
    // The first 25 bytes are the header and the global table. The trailer right after them makes a
    // file without a frame, which gives null.
    Bytes trailerFirst(good.begin(), good.begin() + 25);
    trailerFirst.push_back(';');
    EXPECT_EQ(DecodeGif(trailerFirst), nullptr);
    Bytes hugeScreenSmallFrame = good;   // only the frame's size counts
    // Offsets 6 and 7 hold the screen width, now 65535. It is beyond the size cap, but the image
    // is sized by the frame.
    hugeScreenSmallFrame[6] = hugeScreenSmallFrame[7] = 0xFF;
    EXPECT_NE(DecodeGif(hugeScreenSmallFrame), nullptr);

    // After a clear, a code that is not a literal ends the decoding: the rest stays transparent.
    Bytes head(good.begin(), good.begin() + 36);
    // With minimum code size 2, the literals are 0 to 3, 4 is clear and 5 is end. Two red pixels
    // are decoded, then the table is cleared and 7 refers to an entry that does not exist yet. The
    // literal 1 after it must not be drawn.
    Bytes data = fixtures::GifImageData(2, {4, 1, 1, 4, 7, 1, 5});
    head.insert(head.end(), data.begin(), data.end());
    head.push_back(';');
    auto stopped = DecodeGif(head);
    ASSERT_NE(stopped, nullptr);
    EXPECT_EQ(stopped->GetBits()[0], 0xFFFF0000u);
    EXPECT_EQ(stopped->GetBits()[1], 0xFFFF0000u);
    EXPECT_EQ(stopped->GetBits()[2], 0u);

    // More data than width x height is dropped; a stream ending early leaves zeros.
    Bytes longer(good.begin(), good.begin() + 36);
    std::vector<int> codes;
    // 500 indices for a frame of 16 pixels: the decoder has to stop writing at the end of the
    // image. The file also ends without a trailer and still loads.
    Bytes many = fixtures::LzwCodes(2, std::vector<uint8_t>(500, 2), codes);
    longer.insert(longer.end(), many.begin(), many.end());
    auto clipped = DecodeGif(longer);
    ASSERT_NE(clipped, nullptr);
    EXPECT_EQ(Pixels(*clipped), std::vector<uint32_t>(16, 0xFF00FF00));
}

TEST(GifFile, ShortAndUnknownExtensionsAreSkipped)
{
    fixtures::GifOptions options;
    options.minCodeSize = 2;
    Bytes good = fixtures::MakeGif(2, 1, kPalette, {3, 1}, options);
    Bytes withExtensions(good.begin(), good.begin() + 25);
    // These blocks go between the global table and the frame. A decoder that lost count in one of
    // them would miss the ',' that starts the frame.
    const uint8_t blocks[] = {
        '!', 0xF9, 2, 1, 0, 0,                      // graphic control too short to name an index
        '!', 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0, // comment in two sub-blocks
        '!', 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0,
        'x',                                         // stray byte: ignored
    };
    withExtensions.insert(withExtensions.end(), blocks, blocks + sizeof(blocks));
    withExtensions.insert(withExtensions.end(), good.begin() + 25, good.end());
    auto image = DecodeGif(withExtensions);
    ASSERT_NE(image, nullptr);
    // Index 3 comes out as opaque blue, so the graphic control block that is too short has set no
    // transparent index.
    EXPECT_EQ(Pixels(*image), (std::vector<uint32_t>{0xFF0000FF, 0xFFFF0000}));

    Bytes cutInExtension(good.begin(), good.begin() + 25);
    // The sub-block promises ten bytes and the data ends after one, so no frame can follow.
    cutInExtension.insert(cutInExtension.end(), {'!', 0xFE, 10, 'a'});
    EXPECT_EQ(DecodeGif(cutInExtension), nullptr);
}

TEST(TgaFile, ReadsTopLeftThirtyTwoBitPixels)
{
    fixtures::TgaHeader header;
    // The remaining header defaults describe the accepted kind: uncompressed, 32 bits, rows from
    // the top left.
    header.width = 2, header.height = 2;
    std::vector<uint32_t> pixels = {0x80102030, 0xFF405060, 0x00000000, 0x12345678};
    auto image = DecodeTga(fixtures::MakeTga(header, pixels));
    ASSERT_NE(image, nullptr);
    // Pixels are taken as stored, with their alpha: the zero pixel stays zero and is not made
    // opaque.
    EXPECT_EQ(Pixels(*image), pixels);

    // ID field and colour map come before the pixels and are skipped.
    header.idLength = 5;
    header.colorMapType = 1, header.colorMapLength = 3, header.colorMapBits = 24;
    // Five ID bytes plus three map entries of 24 bits, which is 3 * 3 = 9 bytes, come before the
    // pixels.
    auto skipped = DecodeTga(fixtures::MakeTga(header, pixels, 5 + 9));
    ASSERT_NE(skipped, nullptr);
    EXPECT_EQ(Pixels(*skipped), pixels);
}

TEST(TgaFile, OtherLayoutsAndShortFilesGiveNull)
{
    std::vector<uint32_t> pixels(4, 0xFFFFFFFF);
    // Each edit changes one field of a header that is otherwise accepted, so a null result can be
    // put down to that field. The last case asks for 2 * 3 pixels, 24 bytes, where 16 are stored.
    struct Case {
        const char* name;
        void (*edit)(fixtures::TgaHeader&);
    } cases[] = {
        {"24 bits", [](fixtures::TgaHeader& h) { h.bitsPerPixel = 24; }},
        {"bottom-left origin", [](fixtures::TgaHeader& h) { h.descriptor = 0x08; }},
        {"run-length coded", [](fixtures::TgaHeader& h) { h.imageType = 10; }},
        {"colour-mapped", [](fixtures::TgaHeader& h) { h.imageType = 1; }},
        {"unknown map type", [](fixtures::TgaHeader& h) { h.colorMapType = 2; }},
        {"zero width", [](fixtures::TgaHeader& h) { h.width = 0; }},
        {"too wide", [](fixtures::TgaHeader& h) { h.width = 20000; }},
        {"more pixels than stored", [](fixtures::TgaHeader& h) { h.height = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::TgaHeader header;
        header.width = 2, header.height = 2;
        c.edit(header);
        EXPECT_EQ(DecodeTga(fixtures::MakeTga(header, pixels)), nullptr);
    }
    // Ten bytes are less than the 18-byte header.
    EXPECT_EQ(DecodeTga(Bytes(10, 0)), nullptr);
}

TEST(LoadImageData, ReadsFromThePackFile)
{
    std::string dir = fixtures::TestFolder();
    WriteRgbaPng(dir + "button.png", 2, 1, {0xFF102030, 0xFF405060});
    WriteRgbaPng(dir + "_button.png", 2, 1, {0xFF000080, 0xFF000040});
    fixtures::TgaHeader tga;
    tga.width = tga.height = 1;
    PakWriter writer;
    // The names inside the pack start with "packed/", a folder the test does not create on disk,
    // so the images below have to come from the pack.
    ASSERT_TRUE(writer.AddFile("packed/button.png", fixtures::ReadFile(dir + "button.png"), 0));
    ASSERT_TRUE(writer.AddFile("packed/_button.png", fixtures::ReadFile(dir + "_button.png"), 0));
    ASSERT_TRUE(writer.AddFile("packed/icon.tga", fixtures::MakeTga(tga, {0x11223344}), 0));
    fixtures::WriteFile(dir + "main.pak", writer.Build());
    PakInterface pak;
    // Load is given a name and no pack, so the loader finds the pack through state set up here.
    // The pack must be added before the first load.
    ASSERT_TRUE(pak.AddPakFile(dir + "main.pak"));

    auto button = Load("packed/button");
    ASSERT_NE(button, nullptr);
    // The alpha image is found in the pack as well: its blue values 80 and 40 replace the alpha of
    // the two pixels.
    EXPECT_EQ(Pixels(*button), (std::vector<uint32_t>{0x80102030, 0x40405060}));
    // The backslash has to match the entry stored with '/', and the extension search has to reach
    // .tga. There is no alpha image for it, so the pixel keeps its own alpha of 11.
    auto icon = Load("packed\\icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetBits()[0], 0x11223344u);
    EXPECT_EQ(Load("packed/missing"), nullptr);
}
