/*
 * Checks that a Buffer keeps its own copy of the data and tracks its length in bits, from which
 * the byte length is derived.
 */
#include "base/Buffer.h"

#include <gtest/gtest.h>

TEST(Buffer, SetDataClearAndLengths)
{
    Buffer buffer;
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetByteLength(), 0);

    const uint8_t bytes[] = {1, 2, 3};
    // Set beyond the three bytes to show that SetData leaves it alone, while Clear resets it.
    buffer.mReadCursor = 5;
    buffer.SetData(bytes, 3);
    EXPECT_EQ(buffer.GetByteLength(), 3);
    EXPECT_EQ(buffer.mBitLength, 24);
    EXPECT_EQ(buffer.mReadCursor, 5); // cursors stay
    ASSERT_NE(buffer.GetData(), nullptr);
    EXPECT_NE(buffer.GetData(), bytes);
    EXPECT_EQ(buffer.GetData()[2], 3);

    buffer.mBitLength = 9;
    EXPECT_EQ(buffer.GetByteLength(), 2); // partial bytes round up

    buffer.Clear();
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetByteLength(), 0);
    EXPECT_EQ(buffer.mReadCursor, 0);
    EXPECT_EQ(buffer.mWriteCursor, 0);
}
