// JPEG reading and writing over libjpeg. Its errors leave by longjmp, so the
// functions that set the jump point hold only plain pointers to heap records
// that the recovery path frees by hand.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

#include "graphics/ImageFiles.h"

namespace {

constexpr size_t kSourceBufferSize = 4096;
// Progressive files may repeat scans without end; real files use a few dozen.
constexpr int kMaxScans = 1000;

// pub has to stay the first member: libjpeg knows only a pointer to it, and JpegErrorExit casts
// that pointer back to the whole record.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf recovery;
};

// libjpeg requires that this handler does not return. The jump lands at the setjmp of the running
// decode or write, so that function must still be active. The error code itself is not passed on.
void JpegErrorExit(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    std::longjmp(manager->recovery, 1);
}

// Replaces the standard handler, which would print the message to stderr.
void JpegOutputMessage(j_common_ptr) {}

// As with the error manager, pub comes first so that cinfo->src can be cast back to this record.
// The buffer is part of the record and needs no release of its own.
struct JpegSource {
    jpeg_source_mgr pub;
    ImageInput* input;
    // Tells an input with no bytes at all, which is an error, from one that ends early, which is
    // tolerated.
    bool readAny;
    JOCTET buffer[kSourceBufferSize];
};

void InitSource(j_decompress_ptr) {}

// Called by libjpeg when the buffer has run out. Data that stops early is answered with a made-up
// end-of-image marker, so a truncated picture still decodes as far as it goes. It returns TRUE in
// each case, so the decoder is never suspended to wait for more data.
boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<JpegSource*>(cinfo->src);
    size_t count = source->input->Read(source->buffer, kSourceBufferSize);
    if (count == 0) {
        if (!source->readAny)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->readAny = true;
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = count;
    return TRUE;
}

// Skips by emptying and refilling the buffer. With 1000 bytes buffered, a skip of 10000 leaves
// 9000 after the first pass, then 4904 and 808 after two full refills, and the last 808 are
// stepped over in the third. Past the end of the data each refill still supplies two bytes, so the
// loop finishes.
void SkipInputData(j_decompress_ptr cinfo, long count)
{
    auto* source = reinterpret_cast<JpegSource*>(cinfo->src);
    if (count <= 0)
        return;
    while (count > long(source->pub.bytes_in_buffer)) {
        count -= long(source->pub.bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    source->pub.next_input_byte += count;
    source->pub.bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

// libjpeg calls this repeatedly while it works, including while it takes in the scans of a
// progressive file, which makes it a place to stop one with too many. The error code matters
// little, since JpegErrorExit drops it.
void CheckProgress(j_common_ptr cinfo)
{
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > kMaxScans)
        ERREXIT(cinfo, JERR_NOT_COMPILED);
}

// Everything that must outlive a longjmp is kept in this heap record, because locals changed after
// setjmp have indeterminate values after the jump.
struct JpegReadJob {
    jpeg_decompress_struct cinfo;
    JpegErrorManager error;
    JpegSource source;
    jpeg_progress_mgr progress;
    ImageData* image = nullptr;
    bool created = false;
};

// Works at any stage of the decode: created tells whether libjpeg has something to destroy, and
// deleting a null image does nothing. The libjpeg state is destroyed before the record that
// contains it.
void FreeReadJob(JpegReadJob* job)
{
    if (job->created)
        jpeg_destroy_decompress(&job->cinfo);
    delete job->image;
    delete job;
}

// Each ERREXIT here, and each error inside libjpeg, jumps straight back to DecodeJPEGImage. Keep
// locals with destructors out of this function, since the jump would not run them.
void DecodeScanlines(JpegReadJob* job)
{
    j_decompress_ptr cinfo = &job->cinfo;
    jpeg_read_header(cinfo, TRUE);
    // Checked as soon as the header is known, before jpeg_start_decompress allocates working
    // memory for the picture.
    if (!ImageSizeAllowed(cinfo->image_width, cinfo->image_height))
        ERREXIT(cinfo, JERR_IMAGE_TOO_BIG);
    jpeg_start_decompress(cinfo);
    int components = cinfo->output_components;
    // One component is grey and three are RGB; four, as in CMYK files, are refused.
    if (components != 1 && components != 3)
        ERREXIT(cinfo, JERR_BAD_IN_COLORSPACE);
    int width = int(cinfo->output_width);
    int height = int(cinfo->output_height);
    // Stored in the job at once so that the recovery path can free it if a later step fails.
    job->image = new ImageData;
    if (!job->image->Allocate(width, height))
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    // The row belongs to libjpeg's image pool and is released with it, on success as well as on
    // error.
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 JDIMENSION(width * components), 1);
    uint32_t* bits = job->image->GetBits();
    while (cinfo->output_scanline < cinfo->output_height) {
        // Worked out before the read, because jpeg_read_scanlines advances output_scanline.
        uint32_t* out = bits + size_t(cinfo->output_scanline) * size_t(width);
        if (jpeg_read_scanlines(cinfo, row, 1) != 1)
            ERREXIT(cinfo, JERR_INPUT_EOF);
        const JSAMPLE* in = row[0];
        if (components == 1) {
            // The multiplication copies the grey value into all three colour bytes: 0x80 becomes
            // 0x808080, and with the opaque alpha 0xFF808080.
            for (int x = 0; x < width; ++x)
                out[x] = 0xFF000000u | uint32_t(in[x]) * 0x010101u;
        } else {
            // Samples 0x10, 0x20, 0x30 become 0xFF102030.
            for (int x = 0; x < width; ++x, in += 3)
                out[x] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
        }
    }
    jpeg_finish_decompress(cinfo);
}

void InitErrors(JpegErrorManager* error)
{
    jpeg_std_error(&error->pub);
    error->pub.error_exit = JpegErrorExit;
    error->pub.output_message = JpegOutputMessage;
}

struct JpegWriteJob {
    jpeg_compress_struct cinfo;
    JpegErrorManager error;
    std::FILE* file = nullptr;
    JSAMPLE* row = nullptr;
    bool created = false;
};

// Like FreeReadJob, copes with a job that is only partly set up; free accepts a null row, but
// fclose needs the check.
void FreeWriteJob(JpegWriteJob* job)
{
    if (job->created)
        jpeg_destroy_compress(&job->cinfo);
    if (job->file)
        std::fclose(job->file);
    std::free(job->row);
    delete job;
}

} // namespace

// Returns a new image that the caller owns, or null on any decoding error. The input is only
// borrowed and stays open.
ImageData* DecodeJPEGImage(ImageInput& input)
{
    // The parentheses zero the whole record, including the libjpeg structures, before the member
    // defaults apply.
    JpegReadJob* job = new JpegReadJob();
    // The error handler and the jump point must be in place before jpeg_create_decompress, which
    // can itself report an error.
    InitErrors(&job->error);
    job->cinfo.err = &job->error.pub;
    if (setjmp(job->error.recovery)) {
        FreeReadJob(job);
        return nullptr;
    }
    jpeg_create_decompress(&job->cinfo);
    job->created = true;
    // The source is attached only after the create call, because that call clears cinfo apart from
    // a few fields such as err.
    job->source.input = &input;
    job->source.readAny = false;
    job->source.pub.init_source = InitSource;
    job->source.pub.fill_input_buffer = FillInputBuffer;
    job->source.pub.skip_input_data = SkipInputData;
    job->source.pub.resync_to_restart = jpeg_resync_to_restart;
    job->source.pub.term_source = TermSource;
    // An empty buffer makes libjpeg call FillInputBuffer for its first byte.
    job->source.pub.bytes_in_buffer = 0;
    job->source.pub.next_input_byte = nullptr;
    job->cinfo.src = &job->source.pub;
    job->progress.progress_monitor = CheckProgress;
    job->cinfo.progress = &job->progress;
    DecodeScanlines(job);
    ImageData* image = job->image;
    // Detached first, so that FreeReadJob does not delete the image being returned.
    job->image = nullptr;
    FreeReadJob(job);
    return image;
}

// Writes the colours as RGB and drops the alpha. False means the image was refused, or that
// opening, encoding or closing the file failed.
bool WriteJPEGImage(const std::string& fileName, ImageData* image)
{
    if (!image || !image->GetBits() || !ImageSizeAllowed(image->GetWidth(), image->GetHeight()))
        return false;
    int width = image->GetWidth();
    JpegWriteJob* job = new JpegWriteJob();
    job->file = std::fopen(fileName.c_str(), "wb");
    job->row = static_cast<JSAMPLE*>(std::malloc(size_t(width) * 3));
    // No jump point exists yet, so these failures are handled by an ordinary return.
    if (!job->file || !job->row) {
        FreeWriteJob(job);
        return false;
    }
    InitErrors(&job->error);
    job->cinfo.err = &job->error.pub;
    if (setjmp(job->error.recovery)) {
        FreeWriteJob(job);
        return false;
    }
    jpeg_create_compress(&job->cinfo);
    job->created = true;
    job->cinfo.image_width = JDIMENSION(width);
    job->cinfo.image_height = JDIMENSION(image->GetHeight());
    job->cinfo.input_components = 3;
    job->cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it has to be set before this call; the quality
    // comes afterwards because the defaults would overwrite it.
    jpeg_set_defaults(&job->cinfo);
    jpeg_set_quality(&job->cinfo, 80, TRUE);
    jpeg_stdio_dest(&job->cinfo, job->file);
    jpeg_start_compress(&job->cinfo, TRUE);
    const uint32_t* bits = image->GetBits();
    while (job->cinfo.next_scanline < job->cinfo.image_height) {
        const uint32_t* in = bits + size_t(job->cinfo.next_scanline) * size_t(width);
        for (int x = 0; x < width; ++x) {
            // The cast keeps the low byte, so 0xFF102030 gives 0x10, 0x20 and 0x30.
            job->row[x * 3] = JSAMPLE(in[x] >> 16);
            job->row[x * 3 + 1] = JSAMPLE(in[x] >> 8);
            job->row[x * 3 + 2] = JSAMPLE(in[x]);
        }
        JSAMPROW rows[1] = {job->row};
        jpeg_write_scanlines(&job->cinfo, rows, 1);
    }
    jpeg_finish_compress(&job->cinfo);
    std::FILE* file = job->file;
    // Taken out of the job so that FreeWriteJob does not close it; closing it here lets a late
    // write error turn the result to false.
    job->file = nullptr;
    FreeWriteJob(job);
    return std::fclose(file) == 0;
}
