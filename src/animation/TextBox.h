#pragma once
// The frame of nine pieces around a script text (a text box): the images B_lt ... B_rb
// of the image registry (columns l c r, rows t c b), corners at their own size, edges
// and centre stretched, and the text word-wrapped inside.

#include <string>

class Graphics;

// Draws box B and the text into g from y 0. imageWidth 0 or less means 10000; a text
// that fits on one line shrinks the box to it unless forceWidth. anchorX is the box's
// left edge, centre (boxAlign 0) or right edge (1); height 0 sizes it to the text.
void DrawTextBox(const std::wstring& box, int imageWidth, Graphics* g, int anchorX, int height, int boxAlign,
                 const std::wstring& text, int justification, int textDy, bool forceWidth);
