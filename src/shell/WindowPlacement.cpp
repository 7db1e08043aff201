/*
 * Computes the main window's position, whether the program must run full screen, and its mouse
 * speed, from the sizes passed in. The functions share no state and can be called in any order; a
 * remembered position goes through KeepInside once per axis, a fresh one does not.
 */
#include "shell/WindowPlacement.h"

#include <algorithm>

namespace {

constexpr int kMargin = 4;

int KeepInside(int position, int size, int areaStart, int areaSize)
{
    // The start edge is tested last so that it wins. In an area of 0 to 800, a 600 wide window at
    // 300 moves to 196; a 900 wide one goes to -104 here and then to 4.
    if (position + size > areaStart + areaSize - kMargin)
        position = areaStart + areaSize - kMargin - size;
    if (position < areaStart + kMargin)
        position = areaStart + kMargin;
    return position;
}

}  // namespace

WindowPosition PlaceMainWindow(const WindowRect& workArea, int windowWidth, int windowHeight,
                               const std::optional<WindowPosition>& remembered)
{
    if (remembered) {
        return {KeepInside(remembered->x, windowWidth, workArea.x, workArea.width),
                KeepInside(remembered->y, windowHeight, workArea.y, workArea.height)};
    }
    const int x = workArea.x + (workArea.width - windowWidth) / 2;
    // With a work area 1040 high and a window 600 high, 0.382 * 440 puts the top 168 pixels down.
    const int y = workArea.y + static_cast<int>(0.382 * (workArea.height - windowHeight));
    return {std::max(x, workArea.x), std::max(y, workArea.y)};
}

bool MustRunFullScreen(int logicalWidth, int logicalHeight, int fullScreenClientWidth, int fullScreenClientHeight)
{
    return logicalWidth >= fullScreenClientWidth - 10 || logicalHeight >= fullScreenClientHeight - 10;
}

int ChooseProgramMouseSpeed(int systemSpeed, int shownWidth, int logicalWidth)
{
    // Also keeps the division below from dividing by zero.
    if (logicalWidth <= 0)
        return systemSpeed;
    const double ratio = static_cast<double>(shownWidth) / logicalWidth;
    if (ratio <= 1.2)
        return systemSpeed;
    // The fraction is dropped: speed 10 at a ratio of 1.5 gives 11.5, hence 11.
    return std::min(static_cast<int>(systemSpeed + (ratio - 1.2) * 5), 20);
}
