/*
 * Implements the device layer's shared helpers: result names, pixel sizes (0 for a format not
 * handled), the identity matrix and the reference counting that resources, devices and adapters
 * inherit.
 */
#include "platform/gpu/Device.h"

namespace gpu {

const char* ResultName(Result r)
{
    switch (r) {
    case kOk: return "S_OK";
    case kErrFail: return "E_FAIL";
    case kErrOutOfMemory: return "E_OUTOFMEMORY";
    case kErrInvalidCall: return "D3DERR_INVALIDCALL";
    case kErrNotAvailable: return "D3DERR_NOTAVAILABLE";
    case kErrDeviceLost: return "D3DERR_DEVICELOST";
    case kErrDeviceNotReset: return "D3DERR_DEVICENOTRESET";
    case kErrOutOfVideoMemory: return "D3DERR_OUTOFVIDEOMEMORY";
    default: return "UNKNOWN";
    }
}

int BytesPerPixel(Format format)
{
    switch (format) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8: return 4;
    case Format::R5G6B5:
    case Format::A4R4G4B4: return 2;
    default: return 0;
    }
}

Matrix Matrix::Identity()
{
    Matrix m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

unsigned long RefCounted::AddRef()
{
    return ++mRefs;
}

unsigned long RefCounted::Release()
{
    // The count is copied to a local because delete this destroys mRefs; after a return of 0 the
    // caller's pointer is dangling.
    unsigned long left = --mRefs;
    if (left == 0)
        delete this;
    return left;
}

} // namespace gpu
