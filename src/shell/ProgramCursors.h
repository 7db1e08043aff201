#pragma once
// The program's own cursor art: the hand (cursor number 1) and the dragging hand
// (number 2), shown as the system cursor of those numbers when no custom image applies.

#include <cstdint>
#include <vector>

struct ProgramCursorArt {
    int hotX = 0;
    int hotY = 0;
    // 32 rows of 32 cells: '.' clear, 'X' black, 'o' white.
    const char* const* rows = nullptr;
};

constexpr int kProgramCursorSize = 32;

const ProgramCursorArt& HandCursorArt();
const ProgramCursorArt& DraggingCursorArt();

// Straight-alpha ARGB pixels of the art, row by row.
std::vector<uint32_t> ProgramCursorPixels(const ProgramCursorArt& art);
