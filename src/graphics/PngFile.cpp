// PNG reading and writing over libpng. libpng reports errors by longjmp, so the
// functions that set the jump point hold only plain pointers: every resource
// lives in a heap record that the recovery path frees by hand.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "graphics/ImageFiles.h"

namespace {

// libpng requires that an error handler does not return; the jump makes the setjmp of the running
// function yield 1 and so enter its recovery branch.
void PngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, size_t length)
{
    auto* input = static_cast<ImageInput*>(png_get_io_ptr(png));
    // png_error does not return, so a short read abandons the decode at once.
    if (input->Read(data, length) != length)
        png_error(png, "Read Error");
}

struct PngReadJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ImageData* image = nullptr;
};

void FreeReadJob(PngReadJob* job)
{
    // Copes with a half-built job: libpng ignores a null png pointer, and a missing info struct is
    // passed as null.
    png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr, nullptr);
    delete job->image;
    delete job;
}

// Everything that may raise a libpng error; runs below the jump point.
void DecodeRows(PngReadJob* job)
{
    png_structp png = job->png;
    png_infop info = job->info;
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (!ImageSizeAllowed(width, height))
        png_error(png, "image too large");

    // Palettes, low bit depths and gray all become colour, and pixels without alpha get 0xFF, so
    // each pixel ends as the bytes B, G, R, A.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    // Rows must come out as exactly 4 bytes per pixel, one pass per row.
    png_set_strip_16(png);
    int passes = png_set_interlace_handling(png);
    // Must follow the transformations above, since it recomputes the row size that the check below
    // compares.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected row layout");

    // Stored in the job before the next step can fail, so a jump from there on frees it too.
    job->image = new ImageData;
    if (!job->image->Allocate(int(width), int(height)))
        png_error(png, "out of memory");
    uint32_t* bits = job->image->GetBits();
    // An interlaced file takes 7 passes over the same rows, each filling in more pixels, so the
    // buffer must keep its contents between passes.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(bits + size_t(y) * width), nullptr);
    png_read_end(png, nullptr);
}

struct PngWriteJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
};

void FreeWriteJob(PngWriteJob* job)
{
    png_destroy_write_struct(&job->png, job->info ? &job->info : nullptr);
    if (job->file)
        std::fclose(job->file);
    delete job;
}

} // namespace

ImageData* DecodePNGImage(ImageInput& input)
{
    PngReadJob* job = new PngReadJob;
    job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (job->png)
        job->info = png_create_info_struct(job->png);
    if (!job->png || !job->info) {
        FreeReadJob(job);
        return nullptr;
    }
    // Yields 0 on the direct call and 1 when an error jumps back here. `job` is not changed after
    // this point, so its value is still defined after the jump.
    if (setjmp(png_jmpbuf(job->png))) {
        FreeReadJob(job);
        return nullptr;
    }
    png_set_user_limits(job->png, kMaxImageSide, kMaxImageSide);
    png_set_read_fn(job->png, &input, PngRead);
    DecodeRows(job);
    ImageData* image = job->image;
    // Taken out of the job first, or FreeReadJob would delete the image being returned.
    job->image = nullptr;
    FreeReadJob(job);
    return image;
}

bool WritePNGImage(const std::string& fileName, ImageData* image)
{
    if (!image || !image->GetBits() || !ImageSizeAllowed(image->GetWidth(), image->GetHeight()))
        return false;
    PngWriteJob* job = new PngWriteJob;
    job->file = std::fopen(fileName.c_str(), "wb");
    if (job->file) {
        job->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
        if (job->png)
            job->info = png_create_info_struct(job->png);
    }
    if (!job->file || !job->png || !job->info) {
        FreeWriteJob(job);
        return false;
    }
    if (setjmp(png_jmpbuf(job->png))) {
        FreeWriteJob(job);
        return false;
    }
    png_init_io(job->png, job->file);
    png_color_8 significant = {};
    significant.red = significant.green = significant.blue = significant.alpha = 8;
    png_set_sBIT(job->png, job->info, &significant);
    png_set_bgr(job->png);
    png_set_IHDR(job->png, job->info, png_uint_32(image->GetWidth()), png_uint_32(image->GetHeight()), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job->png, job->info);
    for (int y = 0; y < image->GetHeight(); ++y)
        png_write_row(job->png, reinterpret_cast<png_const_bytep>(image->GetBits() + size_t(y) * image->GetWidth()));
    png_write_end(job->png, job->info);
    // Closed here and not in FreeWriteJob, because buffered bytes may fail to reach the disk only
    // at fclose, and that result decides the return value.
    std::FILE* file = job->file;
    job->file = nullptr;
    FreeWriteJob(job);
    return std::fclose(file) == 0;
}
