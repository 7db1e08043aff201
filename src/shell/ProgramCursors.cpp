/*
 * Holds two cursors as text drawings and turns a drawing into 32-bit pixels. Each accessor hands
 * out a shared constant that ties a drawing to its hot spot, and ProgramCursorPixels expands the
 * cells of whichever art it is given. The drawings live as long as the program, so the row
 * pointers in the art stay valid.
 */
#include "shell/ProgramCursors.h"

namespace {

// Each row must have 32 characters and there must be 32 rows, because the pixel loop reads every
// cell without checking the lengths.
const char* const kHandRows[kProgramCursorSize] = {
        "................................",
        "................................",
        "................................",
        "................................",
        ".........XXXXX..................",
        ".........XoooX..................",
        ".........XoooX..................",
        ".........XoooX..................",
        ".........XoooX..................",
        ".........XoooXXXX...............",
        ".........XooooooXXXX............",
        ".........XoooooXoooXXX..........",
        "......XXXXoooooXooXooX..........",
        "......XooooooooXooXooX..........",
        "......XooooooooooooooX..........",
        "......XooooooooooooooX..........",
        "......XooooooooooooooX..........",
        "......XXXooooooooooooX..........",
        "........XooooooooooooX..........",
        "........XooooooooooooX..........",
        "........XooooooooooooX..........",
        "........XooooooooooooX..........",
        "........XooooooooooooX..........",
        "........XXooooooooooXX..........",
        ".........XooooooooooX...........",
        ".........XXXXXXXXXXXX...........",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
};

// The same 32 by 32 rule holds here. The figure spans columns 7 to 23, so its middle is column 15.
const char* const kDraggingRows[kProgramCursorSize] = {
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "........XXXXXXXXXXXXXX..........",
        "........XooXooXooXooXXX.........",
        "........XooXooXooXooXoX.........",
        ".......XXooXooXooXooXoXX........",
        ".......XoooooooooooooooX........",
        ".......XoooooooooooooooX........",
        ".......XoooooooooooooooX........",
        ".......XoooooooooooooooX........",
        ".......XoooooooooooooooX........",
        ".......XoooooooooooooooX........",
        ".......XoooooooooooooooX........",
        ".......XoooooooooooooooX........",
        ".......XXoooooooooooooXX........",
        "........XoooooooooooooX.........",
        "........XXoooooooooooXX.........",
        ".........XoooooooooooX..........",
        ".........XXXXXXXXXXXXX..........",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
};

}  // namespace

const ProgramCursorArt& HandCursorArt()
{
    // The hot spot counts from 0 at the top left: column 11 of row 4 is the middle of the
    // fingertip's top edge.
    static const ProgramCursorArt art{11, 4, kHandRows};
    return art;
}

const ProgramCursorArt& DraggingCursorArt()
{
    // Column 15 of row 10 lies in the middle of the figure, one row below its top outline.
    static const ProgramCursorArt art{15, 10, kDraggingRows};
    return art;
}

// The cell at x, y ends up at index y * 32 + x, so the hand's hot spot (11, 4) is pixel 139. The
// art must have its rows set; a default-made one holds a null pointer.
std::vector<uint32_t> ProgramCursorPixels(const ProgramCursorArt& art)
{
    std::vector<uint32_t> pixels;
    pixels.reserve(kProgramCursorSize * kProgramCursorSize);
    for (int y = 0; y < kProgramCursorSize; ++y)
        for (int x = 0; x < kProgramCursorSize; ++x) {
            const char cell = art.rows[y][x];
            // The top byte is alpha: black and white are opaque, and any other character becomes
            // fully transparent.
            pixels.push_back(cell == 'X' ? 0xFF000000u : cell == 'o' ? 0xFFFFFFFFu : 0u);
        }
    return pixels;
}
