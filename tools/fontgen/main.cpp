// Renders the printable ASCII characters of a face into one row of white glyphs with
// their coverage as alpha (NAME.png) and writes the descriptor that maps them (NAME.txt):
// a main layer, and a shadow layer one pixel down and right drawn beneath it.
#include "platform/font/FontFace.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Turns a font face into a glyph strip and the text that describes it. main measures each glyph
// into a Cell, paints the coverage into one RGBA buffer, has WritePng save it, and then builds the
// descriptor from the same cells, so that rectangles and pixels agree. The image is written first,
// and if that fails no descriptor is produced.
bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failure in a later png call ends
    // up in this branch. png, info and f are set before it and not changed afterwards, which keeps
    // their values valid after the jump.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at the close, so its result counts as part of the
    // write.
    return std::fclose(f) == 0;
}

// The character as a descriptor string: quoted so that quotes and backslashes survive.
std::string Quoted(char c) {
    // A single quote goes inside double quotes and a backslash is doubled; a double quote needs no
    // special case, as the default wraps it in single quotes.
    if (c == '\'')
        return "\"'\"";
    if (c == '\\')
        return "'\\\\'";
    return std::string("'") + c + "'";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s OUTDIR NAME FAMILY PIXELS [bold]\n", argv[0]);
        return 2;
    }
    std::string out = argv[1], name = argv[2], family = argv[3];
    int pixels = std::atoi(argv[4]);
    bool bold = argc > 5 && std::string(argv[5]) == "bold";
    auto face = fontface::FontFace::Open(family, pixels, bold, false);
    if (!face) {
        std::fprintf(stderr, "no face for %s\n", family.c_str());
        return 1;
    }
    // x is the glyph's left edge in the strip and offsetY the row of its top: with an ascent of 12
    // and a top of 9, painting starts at row 3.
    struct Cell {
        char c;
        int x, width, advance, offsetX, offsetY;
    };
    std::vector<Cell> cells;
    int width = 0, height = face->Height();
    // Codes 33 to 126. The space has no pixels and is added to the lists by hand further down.
    for (char c = 33; c < 127; ++c) {
        const fontface::Glyph& g = face->GetGlyph(static_cast<char32_t>(c));
        cells.push_back({c, width, g.width, g.advance, g.left, face->Ascent() - g.top});
        // Leaves one transparent column between neighbours: glyphs 5 and 7 wide start at 0 and 6,
        // and the next one at 14.
        width += g.width + 1;
    }
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    for (const Cell& cell : cells) {
        const fontface::Glyph& g = face->GetGlyph(static_cast<char32_t>(cell.c));
        for (int y = 0; y < g.height; ++y) {
            int row = cell.offsetY + y;
            // Glyph rows above or below the strip are cut off; without this the index would leave
            // the buffer or land in another row.
            if (row < 0 || row >= height)
                continue;
            for (int x = 0; x < g.width; ++x) {
                std::size_t at = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(cell.x + x)) * 4;
                rgba[at] = rgba[at + 1] = rgba[at + 2] = 255;
                rgba[at + 3] = g.coverage[static_cast<std::size_t>(y * g.width + x)];
            }
        }
    }
    if (!WritePng(out + "/" + name + ".png", width, height, rgba)) {
        std::fprintf(stderr, "cannot write %s.png\n", name.c_str());
        return 1;
    }
    // The three lists are parallel: the entry at one position in each belongs to the same
    // character, so they must be filled in the same order.
    std::string chars = "(", rects = "(", widths = "(";
    for (const Cell& cell : cells) {
        chars += Quoted(cell.c) + " ";
        // Each rectangle spans the full strip height, which keeps the baseline at the same
        // distance from the top for all characters.
        rects += "(" + std::to_string(cell.x) + " 0 " + std::to_string(cell.width) + " " + std::to_string(height) + ") ";
        widths += std::to_string(cell.advance) + " ";
    }
    // The space closes all three lists, with an empty rectangle and only its advance.
    chars += "' ')";
    rects += "(0 0 0 0))";
    widths += std::to_string(face->Advance(U' ')) + ")";
    std::string text = "# Rendered by tolvane-fontgen from " + family + " at " + std::to_string(pixels) + " pixels.\n";
    text += "SetDefaultPointSize " + std::to_string(pixels) + ";\n";
    text += "Define Chars " + chars + ";\n";
    text += "CreateLayer Main;\n";
    text += "LayerSetImage Main '" + name + ".png';\n";
    text += "LayerSetAscent Main " + std::to_string(face->Ascent()) + ";\n";
    text += "LayerSetImageMap Main Chars " + rects + ";\n";
    text += "LayerSetCharWidths Main Chars " + widths + ";\n";
    // Shadow gets no image, map or widths of its own, so this command must follow those that fill
    // Main.
    text += "CreateLayerFrom Shadow Main;\n";
    text += "LayerSetOffset Shadow (1 1);\n";
    text += "LayerSetBaseOrder Shadow -1;\n";
    text += "LayerSetColorMult Shadow (0 0 0 0.6);\n";
    text += "LayerRequireTags Shadow ('shadow');\n";
    FILE* f = std::fopen((out + "/" + name + ".txt").c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s.txt\n", name.c_str());
        return 1;
    }
    return 0;
}
