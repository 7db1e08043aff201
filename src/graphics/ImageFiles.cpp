/*
 * Turns a file name into decoded pixels. LoadImageData searches the reader table by extension, the
 * file readers open the file as a byte source and pass it to the matching decoder, and a second
 * image can be merged in as the alpha channel.
 */
#include "graphics/ImageFiles.h"

#include <memory>

namespace {

using Reader = ImageData* (*)(const std::string&);

struct ReaderEntry {
    const char* extension;
    Reader reader;
};

// The order here is the order of preference when a name has no extension: tree.png wins over
// tree.jpg.
const ReaderEntry kReaders[] = {
    {".png", ReadPNGImage}, {".jpg", ReadJPEGImage}, {".gif", ReadGIFImage},
    {".tga", ReadTGAImage}, {".j2k", ReadJ2KImage},  {".jp2", ReadJ2KImage},
};

size_t LastSeparator(const std::string& name)
{
    size_t slash = name.find_last_of("\\/");
    return slash;
}

ImageData* ReadWithExtensionSearch(const std::string& fileName)
{
    std::string base = fileName;
    std::string extension;
    size_t dot = fileName.rfind('.');
    size_t separator = LastSeparator(fileName);
    // A dot counts only after the last separator, so "dir.v2/tree" has no extension and the
    // readers are tried in turn.
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) {
        base = fileName.substr(0, dot);
        extension = fileName.substr(dot);
    }
    for (const ReaderEntry& entry : kReaders) {
        if (!extension.empty() && extension != entry.extension)
            continue;
        if (ImageData* image = entry.reader(base + entry.extension))
            return image;
    }
    return nullptr;
}

} // namespace

ImageData* LoadImageData(const std::string& fileName, bool lookForAlphaImage)
{
    std::unique_ptr<ImageData> image(ReadWithExtensionSearch(fileName));
    if (!lookForAlphaImage)
        return image.release();

    size_t separator = LastSeparator(fileName);
    size_t restStart = separator == std::string::npos ? 0 : separator + 1;
    std::string alphaName = fileName.substr(0, restStart) + "_" + fileName.substr(restStart);
    // For "images/tree" this tries "images/_tree" and then "images/tree_". Passing false keeps the
    // alpha image from looking for one of its own.
    std::unique_ptr<ImageData> alpha(LoadImageData(alphaName, false));
    if (!alpha)
        alpha.reset(LoadImageData(fileName + "_", false));

    if (!alpha)
        return image.release();

    if (!image) {
        // With only an alpha image, its low byte becomes the alpha of a white picture: 0xFF808080
        // turns into 0x80FFFFFF.
        uint32_t* bits = alpha->GetBits();
        size_t count = size_t(alpha->GetWidth()) * size_t(alpha->GetHeight());
        for (size_t i = 0; i < count; ++i)
            bits[i] = (bits[i] << 24) | 0xFFFFFF;
        return alpha.release();
    }

    // Alpha of another size is ignored and the image is returned unchanged.
    if (image->GetWidth() == alpha->GetWidth() && image->GetHeight() == alpha->GetHeight()) {
        uint32_t* bits = image->GetBits();
        const uint32_t* alphaBits = alpha->GetBits();
        size_t count = size_t(image->GetWidth()) * size_t(image->GetHeight());
        for (size_t i = 0; i < count; ++i)
            bits[i] = (bits[i] & 0x00FFFFFF) | (alphaBits[i] << 24);
    }
    return image.release();
}

ImageData* ReadJ2KImage(const std::string&)
{
    return nullptr;
}

void UnloadJ2KCodec() {}

namespace {

// Opens the file and calls the decoder given as the template argument, so the readers below differ
// only in that argument.
template <ImageData* (*Decode)(ImageInput&)>
ImageData* ReadFile(const std::string& fileName)
{
    std::unique_ptr<ImageInput> input = OpenImageInput(fileName);
    if (!input)
        return nullptr;
    return Decode(*input);
}

} // namespace

ImageData* ReadPNGImage(const std::string& fileName) { return ReadFile<DecodePNGImage>(fileName); }
ImageData* ReadJPEGImage(const std::string& fileName) { return ReadFile<DecodeJPEGImage>(fileName); }
ImageData* ReadGIFImage(const std::string& fileName) { return ReadFile<DecodeGIFImage>(fileName); }
ImageData* ReadTGAImage(const std::string& fileName) { return ReadFile<DecodeTGAImage>(fileName); }
