#include "base/Buffer.h"

void Buffer::Clear()
{
    mBytes.clear();
    mBitLength = 0;
    mReadCursor = 0;
    mWriteCursor = 0;
}

void Buffer::SetData(const uint8_t* data, int count)
{
    if (!data || count <= 0) {
        mBytes.clear();
        mBitLength = 0;
        return;
    }
    mBytes.assign(data, data + count);
    // 8 x count does not fit 32 bits past 256 MiB; the bit length saturates there.
    mBitLength = count > INT32_MAX / 8 ? INT32_MAX : count * 8;
}

const uint8_t* Buffer::GetData() const
{
    return mBytes.empty() ? nullptr : mBytes.data();
}

int Buffer::GetByteLength() const
{
    return int((int64_t(mBitLength) + 7) / 8);
}
