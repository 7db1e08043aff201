// The developer's function keys (after Ctrl+Alt+D): the frame-rate and pointer
// overlays, the soft vertical-sync wait, a profiler run, slow motion and single
// steps, video statistics, screenshots and the HTML page of every image in memory.

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "audio/SoundManager.h"
#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "graphics/SysFont.h"
#include "graphics/TextureData.h"
#include "platform/window/VirtualKeys.h"
#include "base/HighResTimer.h"
#include "base/SectionProfiler.h"
#include "base/StringUtils.h"
#include "shell/VeltoAppBase.h"
#include "widgets/WidgetManager.h"

// Carries out the developer function keys. HandleDebugKey flips flags, restarts the timing, or
// calls the statistics, screenshot and dump methods straight away. The overlay takes two stages
// that share gFpsImage: RefreshOverlay renders text into that small image, and DrawOverlay copies
// it onto the draw buffer, so nothing appears before a first refresh has made the image.
// ShowVideoStats and DumpImageList both walk mImageSet under mImageSetLock and measure images with
// the same byte helpers.
Image* gFpsImage = nullptr;
bool gFpsReset = false;

namespace {

// Calls of DrawFpsOverlay since gHighResTimer was last started; the two are restarted together so
// that count and interval cover the same span.
int gFpsFrames = 0;
int gFpsShown = 0;

// Pixels borrowed for writing an image file.
class BorrowedImageData : public ImageData {
public:
    BorrowedImageData(uint32_t* bits, int width, int height)
    {
        mBits = bits;
        mWidth = width;
        mHeight = height;
    }
    // Runs before the base destructor, which therefore finds a null mBits. The pixels stay with
    // their lender and must outlive this object.
    ~BorrowedImageData() override { mBits = nullptr; }
};

// Works from the right, so earlier insertions don't shift the later positions: 1234567 becomes
// 1234,567 at index 4, then 1,234,567 at index 1. The i > 0 test keeps a comma from leading, as
// with 123. A negative value prints as 0.
std::string Commas(long long value)
{
    // Totals may pass what an int holds; group the digits of the whole value.
    std::string digits = std::to_string(value < 0 ? 0 : value);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), ",");
    return digits;
}

// A single pass over the input, so the ampersands it adds are not escaped a second time.
std::string HtmlEscape(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// True for the two formats of four bytes a pixel; callers count a surface of any other format at
// half that size.
bool FullDepth(gpu::Format format) { return format == gpu::Format::A8R8G8B8 || format == gpu::Format::X8R8G8B8; }

// Gives an empty string for any other format, which leaves that line of the dump's texture cell
// blank.
const char* TextureFormatName(gpu::Format format)
{
    if (format == gpu::Format::A8R8G8B8)
        return "A8R8G8B8";
    if (format == gpu::Format::A4R4G4B4)
        return "A4R4G4B4";
    return "";
}

// Each mCount is in 32-bit words: cels of 100 and 50 words give 600 bytes. An image without cels
// gives 0.
long long CodedBytes(const Image& image)
{
    long long words = 0;
    for (const CompressedCel& cel : image.mCompressedCels)
        words += cel.mCount;
    return 4 * words;
}

// The leading 4LL makes the whole product 64-bit, so large dimensions don't overflow an int. 640 x
// 480 gives 1228800.
long long PixelBytes(const Image& image) { return 4LL * image.mWidth * image.mHeight; }

}  // namespace

// The result doesn't tell whether the key did something: F1, F2, F3 and F5 act and still return
// false, while F8, F10 and F11 return true. mWidgetManager must exist, since the modifier keys are
// read from its table.
bool VeltoAppBase::HandleDebugKey(int key)
{
    const bool shift = mWidgetManager->mKeyDown[VirtualKey::Shift];
    const bool ctrl = mWidgetManager->mKeyDown[VirtualKey::Control];
    switch (key) {
    case VirtualKey::F1:
        mWaitForVSync = !mWaitForVSync;
        return false;
    case VirtualKey::F1 + 1:  // F2
        // The first press starts a run and the next one ends it and shows the report. Timing
        // restarts after the box too, so the time it stood open isn't taken for frame time.
        if (!SectionProfiler::IsProfiling()) {
            ResetTiming();
            SectionProfiler::BeginProfiling();
        } else {
            SectionProfiler::EndProfiling();
            ShowMessageBox(SectionProfiler::GetReport(), "Perf Results");
            ResetTiming();
        }
        return false;
    case VirtualKey::F1 + 2:  // F3
        if (shift) {
            // Swaps modes 0 and 1 even while the overlay is hidden, then shows it; plain F3 keeps
            // the mode and only toggles visibility.
            mFpsMode = mFpsMode == 1 ? 0 : mFpsMode + 1;
            mShowFps = true;
        } else {
            mShowFps = !mShowFps;
        }
        mWidgetManager->MarkAllDirty();
        if (mShowFps) {
            gHighResTimer.Start();
            gFpsFrames = 0;
            gFpsShown = 0;
            // Makes the next DrawFpsOverlay draw at once instead of waiting a second. In
            // coordinate mode the flag stays set until the frame-rate mode runs.
            gFpsReset = true;
        }
        return false;
    case VirtualKey::F1 + 4:  // F5
        ResetTiming();
        return false;
    case VirtualKey::F1 + 7:  // F8
        ShowVideoStats();
        return true;
    case VirtualKey::F1 + 9:  // F10
        if (ctrl) {
            // Ctrl is tested before Shift and wins when both are down. The exact comparison works
            // because 0.25 has an exact binary form; any other multiplier goes to 0.25 first.
            mUpdateMultiplier = mUpdateMultiplier == 0.25 ? 1.0 : 0.25;
        } else if (shift) {
            mScheduler.SetStepMode(0);
            ResetTiming();
        } else {
            mScheduler.SetStepMode(1);
        }
        return true;
    case VirtualKey::F1 + 10:  // F11
        if (shift)
            DumpImageList();
        else
            TakeScreenshot();
        return true;
    default:
        return false;
    }
}

// ---- overlays ----

namespace {

// Both overlay modes draw into this one image. Its height is fixed by the font of the first call,
// so a taller font used later would not fit.
Image* FpsImage(Font& font)
{
    if (!gFpsImage) {
        gFpsImage = new Image();
        gFpsImage->Create(50, font.GetHeight() + 4);
        gFpsImage->PurgeBits();
    }
    return gFpsImage;
}

void DrawOverlayText(Font& font, const std::wstring& text)
{
    Image* image = FpsImage(font);
    Graphics g(image);
    // An opaque fill first, otherwise the previous text would show through the new one.
    g.SetColor(Color(0, 0, 0, 255));
    g.FillRect(0, 0, image->mWidth, image->mHeight);
    g.SetFont(&font);
    g.SetColor(Color(255, 255, 255, 255));
    g.DrawString(text, 2, font.GetAscent());
}

}  // namespace

// Must be called once per frame, as each call counts as one. The text is redrawn only after a full
// second or on a reset; other calls return early and leave the image as it was.
void VeltoAppBase::DrawFpsOverlay()
{
    if (!mFpsFont)
        mFpsFont = std::make_unique<SysFont>("Tahoma", 8, false, false, false);
    ++gFpsFrames;
    const double elapsed = gHighResTimer.GetElapsedMs();
    if (elapsed < 1000.0 && !gFpsReset)
        return;
    // 61 frames in 1016 ms give 60.04, and adding 0.5 before the cast rounds to 60. A reset shows
    // 0, because the frames counted so far don't span a proper interval.
    gFpsShown = gFpsReset || elapsed <= 0.0 ? 0 : static_cast<int>(gFpsFrames * 1000.0 / elapsed + 0.5);
    gFpsReset = false;
    gHighResTimer.Start();
    gFpsFrames = 0;
    DrawOverlayText(*mFpsFont, FormatString(L"FPS: %d", gFpsShown));
}

// Unlike the frame rate, this renders its text at every call, so the numbers follow the pointer.
void VeltoAppBase::DrawMouseCoordsOverlay(int x, int y)
{
    if (!mMouseCoordsFont)
        mMouseCoordsFont = std::make_unique<SysFont>("Tahoma", 8, false, false, false);
    DrawOverlayText(*mMouseCoordsFont, FormatString(L"%d,%d", x, y));
}

void VeltoAppBase::RefreshOverlay()
{
    if (!mShowFps || !mD3DInterface)
        return;
    if (mFpsMode == 0)
        DrawFpsOverlay();
    else
        DrawMouseCoordsOverlay(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY);
}

void VeltoAppBase::DrawOverlay()
{
    // gFpsImage stays null until a refresh has drawn text, so this can be reached with the overlay
    // on but no image yet.
    if (!mShowFps || !gFpsImage || !mD3DInterface || !mD3DInterface->GetDrawBuffer())
        return;
    Graphics g(mD3DInterface->GetDrawBuffer());
    // Keeps 10 pixels from the right and bottom edges: at a width of 640 the 50-pixel image starts
    // at x = 580.
    g.DrawImage(gFpsImage, mWidth - gFpsImage->mWidth - 10, mHeight - gFpsImage->mHeight - 10);
}

// ---- screenshots ----

void VeltoAppBase::TakeScreenshot()
{
    if (!mD3DInterface)
        return;
    // A relative path, so the folder lands in the process's current directory.
    const std::string folder = "_screenshots";
    CreateDirectories(folder);
    // The new file takes the highest number plus one, so gaps aren't refilled: image1 and image3
    // lead to image4. With no match it is image1.
    int largest = 0;
    if (DIR* listing = opendir(folder.c_str())) {
        while (dirent* entry = readdir(listing)) {
            // Short names must drop out before the substr, as size() - 4 would wrap around. The
            // extension matches in any case, the "image" prefix only in lower case.
            const std::string name = entry->d_name;
            // "*.png" matches the extension in any case, as the system's search does.
            if (name.size() < 4 || MakeLowerNarrow(name.substr(name.size() - 4)) != ".png" ||
                name.compare(0, 5, "image") != 0)
                continue;
            int number = 0;
            // Reads just the leading digits, so image7-old.png counts as 7 and a name without a
            // number is ignored.
            if (std::sscanf(name.c_str() + 5, "%d", &number) == 1)
                largest = std::max(largest, number);
        }
        closedir(listing);
    }
    // The captured copy belongs to this method. The borrowed data points into its pixels and goes
    // out of scope before the delete.
    if (Image* copy = mD3DInterface->CaptureScreen()) {
        if (uint32_t* bits = copy->GetBits()) {
            BorrowedImageData data(bits, copy->mWidth, copy->mHeight);
            WritePNGImage(folder + "/image" + std::to_string(largest + 1) + ".png", &data);
        }
        delete copy;
    }
    ResetTiming();
}

// ---- statistics ----

void VeltoAppBase::ShowVideoStats()
{
    if (!mD3DInterface || !mSoundManager)
        return;
    long long textureBytes = 0, surfaceBytes = 0, ramBytes = 0;
    int textures = 0, surfaces = 0, inRam = 0, images = 0;
    {
        // Held only while the set is walked; the block ends before the message box opens, so other
        // threads aren't blocked while it is up.
        std::lock_guard<std::mutex> lock(mImageSetLock);
        images = static_cast<int>(mImageSet.size());
        for (Image* image : mImageSet) {
            // Textures of other formats are left out of this count, whereas DumpImageList adds up
            // textures of every format.
            if (image->mTextureData && image->mTextureData->mFormat == gpu::Format::A8R8G8B8) {
                ++textures;
                textureBytes += image->mTextureData->mTextureBytes;
            }
            // Plain pixels take precedence: an image that also has compressed cels is counted
            // once, by its pixels.
            if (image->mBits) {
                ramBytes += PixelBytes(*image);
                ++inRam;
            } else if (!image->mCompressedCels.empty()) {
                ramBytes += CodedBytes(*image);
                ++inRam;
            }
            if (image->mSurface) {
                surfaceBytes += FullDepth(image->mFormat) ? PixelBytes(*image) : PixelBytes(*image) / 2;
                ++surfaces;
            }
        }
    }
    const uint64_t available = mD3DInterface->mDevice ? mD3DInterface->mDevice->GetAvailableTextureMem() : 0;
    char line[256];
    std::string text;
    std::snprintf(line, sizeof line, "Num Images: %d\r\n", images);
    text += line;
    std::snprintf(line, sizeof line, "Num Sounds: %d\r\n", mSoundManager->GetNumSounds());
    text += line;
    text += "Available Texture Memory: " + Commas(static_cast<long long>(available / 1024)) + " KB\r\n";
    // Whole kilobytes, rounded down: 1023 bytes show as 0 KB.
    std::snprintf(line, sizeof line, "Texture A8R8G8B8: %d - %s KB\r\n", textures, Commas(textureBytes / 1024).c_str());
    text += line;
    std::snprintf(line, sizeof line, "Surface %s: %d - %s KB\r\n",
                  mD3DInterface->mImageFormat == gpu::Format::A8R8G8B8 ? "A8R8G8B8" : "A4R4G4B4", surfaces,
                  Commas(surfaceBytes / 1024).c_str());
    text += line;
    std::snprintf(line, sizeof line, "RAM: %d - %s KB\r\n", inRam, Commas(ramBytes / 1024).c_str());
    text += line;
    ShowMessageBox(text, "Video Stats");
}

// ---- image dump ----

void VeltoAppBase::DumpImageList()
{
    const std::string dump = GetAppDataFolder() + "_dump";
    // Clears the last dump first; a shorter list would otherwise leave old numbered images beside
    // the new ones.
    DeleteDirectoryTree(dump);
    CreateDirectories(dump);
    const std::string page = dump + "/imagelist.html";
    FILE* file = std::fopen(page.c_str(), "wb");
    if (!file)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%a %b %d %H:%M:%S %Y\n", &local);
    std::fprintf(file, "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>%s</B></FONT><BR>\n", stamp);

    {
        // Kept until the last row is written, because the rows hold bare pointers to images in the
        // set.
        std::lock_guard<std::mutex> lock(mImageSetLock);
        struct Row {
            long long total, ram, surface, texture;
            Image* image;
        };
        std::vector<Row> rows;
        long long grand = 0;
        for (Image* image : mImageSet) {
            // Such images get no row and don't enter the grand total either.
            if (image->mDeviceOnly)
                continue;
            Row row{};
            row.image = image;
            row.ram = image->mBits ? PixelBytes(*image) : CodedBytes(*image);
            row.surface = image->mSurface ? (FullDepth(image->mFormat) ? PixelBytes(*image) : PixelBytes(*image) / 2) : 0;
            row.texture = image->mTextureData ? image->mTextureData->mTextureBytes : 0;
            row.total = row.ram + row.surface + row.texture;
            grand += row.total;
            rows.push_back(row);
        }
        // Largest first; images of equal size keep their order in mImageSet.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.total > b.total; });

        std::fprintf(file, "Total Image Allocation: %s bytes<BR>\n", Commas(grand).c_str());
        std::fprintf(file, "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>");
        long long sumTotal = 0, sumRam = 0, sumSurface = 0, sumTexture = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            Image* image = row.image;
            char img[32], thumb[32];
            // Numbered by place in the sorted list, so img0000.png is the largest image. The width
            // pads but doesn't cut: row 10000 gives img10000.png.
            std::snprintf(img, sizeof img, "img%04d.png", static_cast<int>(i));
            std::snprintf(thumb, sizeof thumb, "thumb%04d.jpg", static_cast<int>(i));
            const long long surfaceShown = image->mSurface ? PixelBytes(*image) : 0;
            std::fprintf(file, "<TR>\n");
            std::fprintf(file, "<TD><A HREF=%s><IMG SRC=%s WIDTH=64 HEIGHT=64></A></TD>\n", img, thumb);
            std::fprintf(file, "<TD ALIGN=RIGHT>%d x %d<BR>%s bytes</TD>\n", image->mWidth, image->mHeight,
                         Commas(row.total).c_str());
            // The joined string is a temporary that lives until the fprintf call ends, so its
            // c_str() stays valid for the call.
            std::fprintf(file, "<TD>%s</TD>\n", row.ram ? ("mBits<BR>" + Commas(row.ram)).c_str() : "&nbsp;");
            std::fprintf(file, "<TD>%s</TD>\n",
                         surfaceShown ? ("DDSurface<BR>" + Commas(surfaceShown)).c_str() : "&nbsp;");
            if (image->mTextureData)
                std::fprintf(file, "<TD>Texture<BR>%s<BR>%s</TD>\n", TextureFormatName(image->mTextureData->mFormat),
                             Commas(row.texture).c_str());
            else
                std::fprintf(file, "<TD>&nbsp;</TD>\n");
            std::fprintf(file, "<TD>%s</TD>\n",
                         image->mFilePath.empty() ? "&nbsp;" : HtmlEscape(image->mFilePath).c_str());
            std::fprintf(file, "</TR>\n");
            sumTotal += row.total;
            sumRam += row.ram;
            sumSurface += surfaceShown;
            sumTexture += row.texture;

            // Reading the pixels may take the device lock: always after mImageSetLock.
            uint32_t* bits = image->mWidth > 0 && image->mHeight > 0 ? image->GetBits() : nullptr;
            // The row and its sums are already written, so an image without readable pixels stays
            // in the table but gets no picture files.
            if (!bits)
                continue;
            std::vector<uint32_t> small(64 * 64);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    // Samples the middle of each of the 64 cells: at width 128, x = 0 reads column
                    // 1 and x = 63 reads column 127. The result stays below the width, even for a
                    // width of 1. Proportions aren't kept, since every thumbnail is square.
                    const int sx = static_cast<int>((x + 0.5) * image->mWidth) / 64;
                    const int sy = static_cast<int>((y + 0.5) * image->mHeight) / 64;
                    small[static_cast<size_t>(y * 64 + x)] = bits[static_cast<size_t>(sy) * image->mWidth + sx];
                }
            BorrowedImageData thumbData(small.data(), 64, 64);
            WriteJPEGImage(dump + "/" + thumb, &thumbData);
            BorrowedImageData full(bits, image->mWidth, image->mHeight);
            WritePNGImage(dump + "/" + img, &full);
        }
        std::fprintf(file, "<TD>Totals</TD>\n");
        // The order of the sums must match the column order of the rows above.
        for (const long long sum : {sumTotal, sumRam, sumSurface, sumTexture})
            std::fprintf(file, "<TD>%s</TD>\n", Commas(sum).c_str());
        std::fprintf(file, "<TD>&nbsp;</TD>\n");
        std::fprintf(file, "</TABLE></CENTER></BODY></HTML>\n");
    }
    // Closing flushes the page, so it is complete on disk before OpenUrl hands it over.
    std::fclose(file);
    OpenUrl(page, false);
}
