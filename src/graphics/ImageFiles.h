#pragma once
// Image files: the readers (PNG, JPEG, GIF first frame, TGA) and writers (PNG,
// JPEG), and LoadImageData with its extension search and "_" alpha images.
// Readers return null on any failure; the caller owns the returned image.

#include <string>

#include "graphics/ImageData.h"
#include "graphics/ImageInput.h"

ImageData* LoadImageData(const std::string& fileName, bool lookForAlphaImage);

ImageData* ReadPNGImage(const std::string& fileName);
ImageData* ReadJPEGImage(const std::string& fileName);
ImageData* ReadGIFImage(const std::string& fileName);
ImageData* ReadTGAImage(const std::string& fileName);
// No JPEG 2000 codec is ever loaded: always null.
ImageData* ReadJ2KImage(const std::string& fileName);
void UnloadJ2KCodec();

bool WritePNGImage(const std::string& fileName, ImageData* image);
bool WriteJPEGImage(const std::string& fileName, ImageData* image);

// The decoders behind the readers, on any byte source.
ImageData* DecodePNGImage(ImageInput& input);
ImageData* DecodeJPEGImage(ImageInput& input);
ImageData* DecodeGIFImage(ImageInput& input);
ImageData* DecodeTGAImage(ImageInput& input);
