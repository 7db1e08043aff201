/*
 * Gives the code constants one namespace and a test that tells failure from success by the top bit
 * alone. Except for S_OK, the constants here have that bit set. Several DirectSound names are
 * aliases of general codes, so a code does not always lead back to a single name.
 */
#pragma once
// The 32-bit result codes that the sound and device stand-ins return, with the
// values of the published Windows, DirectSound, Direct3D 9 and D3DX codes, so that
// stored error records and diagnostic texts keep their meaning.

#include <cstdint>

namespace ResultCode {

// In a code the top bit marks failure, the bits from 16 up hold the facility, and the low 16 bits
// hold the number within it.
constexpr uint32_t S_OK = 0x00000000;
constexpr uint32_t E_FAIL = 0x80004005;
constexpr uint32_t E_NOINTERFACE = 0x80004002;
constexpr uint32_t E_NOTIMPL = 0x80004001;
constexpr uint32_t E_OUTOFMEMORY = 0x8007000E;
constexpr uint32_t E_INVALIDARG = 0x80070057;
constexpr uint32_t CLASS_E_NOAGGREGATION = 0x80040110;

// DirectSound: facility 0x878.
constexpr uint32_t DSERR_ALLOCATED = 0x8878000A;
constexpr uint32_t DSERR_CONTROLUNAVAIL = 0x8878001E;
// This equals E_INVALIDARG, so the two cannot both be case labels in one switch; the same goes for
// the other aliases below.
constexpr uint32_t DSERR_INVALIDPARAM = E_INVALIDARG;
// Read by parts: 0x8878 is the failure bit with facility 0x878, and 0x0032 is number 50.
constexpr uint32_t DSERR_INVALIDCALL = 0x88780032;
constexpr uint32_t DSERR_GENERIC = E_FAIL;
constexpr uint32_t DSERR_PRIOLEVELNEEDED = 0x88780046;
constexpr uint32_t DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr uint32_t DSERR_BADFORMAT = 0x88780064;
constexpr uint32_t DSERR_UNSUPPORTED = E_NOTIMPL;
constexpr uint32_t DSERR_NODRIVER = 0x88780078;
constexpr uint32_t DSERR_ALREADYINITIALIZED = 0x88780082;
constexpr uint32_t DSERR_NOAGGREGATION = CLASS_E_NOAGGREGATION;
constexpr uint32_t DSERR_BUFFERLOST = 0x88780096;
constexpr uint32_t DSERR_OTHERAPPHASPRIO = 0x887800A0;
constexpr uint32_t DSERR_UNINITIALIZED = 0x887800AA;
constexpr uint32_t DSERR_NOINTERFACE = E_NOINTERFACE;

// Direct3D 9 and D3DX: facility 0x876.
constexpr uint32_t D3DERR_OUTOFVIDEOMEMORY = 0x8876017C;
constexpr uint32_t D3DERR_WASSTILLDRAWING = 0x8876021C;
constexpr uint32_t D3DERR_WRONGTEXTUREFORMAT = 0x88760818;
constexpr uint32_t D3DERR_UNSUPPORTEDCOLOROPERATION = 0x88760819;
constexpr uint32_t D3DERR_UNSUPPORTEDCOLORARG = 0x8876081A;
constexpr uint32_t D3DERR_UNSUPPORTEDALPHAOPERATION = 0x8876081B;
constexpr uint32_t D3DERR_UNSUPPORTEDALPHAARG = 0x8876081C;
constexpr uint32_t D3DERR_TOOMANYOPERATIONS = 0x8876081D;
constexpr uint32_t D3DERR_CONFLICTINGTEXTUREFILTER = 0x8876081E;
constexpr uint32_t D3DERR_UNSUPPORTEDFACTORVALUE = 0x8876081F;
constexpr uint32_t D3DERR_CONFLICTINGRENDERSTATE = 0x88760821;
constexpr uint32_t D3DERR_UNSUPPORTEDTEXTUREFILTER = 0x88760822;
constexpr uint32_t D3DERR_CONFLICTINGTEXTUREPALETTE = 0x88760826;
constexpr uint32_t D3DERR_DRIVERINTERNALERROR = 0x88760827;
constexpr uint32_t D3DERR_NOTFOUND = 0x88760866;
constexpr uint32_t D3DERR_MOREDATA = 0x88760867;
constexpr uint32_t D3DERR_DEVICELOST = 0x88760868;
constexpr uint32_t D3DERR_DEVICENOTRESET = 0x88760869;
constexpr uint32_t D3DERR_NOTAVAILABLE = 0x8876086A;
constexpr uint32_t D3DERR_INVALIDDEVICE = 0x8876086B;
// The low half 0x086C is 2156, the decimal number Direct3D builds this code from.
constexpr uint32_t D3DERR_INVALIDCALL = 0x8876086C;
constexpr uint32_t D3DERR_DRIVERINVALIDCALL = 0x8876086D;
constexpr uint32_t D3DXERR_INVALIDDATA = 0x88760B59;

// Tests the bit rather than comparing with S_OK, so a success code other than zero, such as 1,
// does not count as a failure.
constexpr bool Failed(uint32_t code)
{
    return (code & 0x80000000u) != 0;
}

} // namespace ResultCode
