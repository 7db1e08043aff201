// Reads arbitrary bytes as a font descriptor file: once with every command's parameters
// through all the conversions a command handler may use, once as a font.
#include "graphics/DescParser.h"
#include "graphics/FontData.h"
#include "graphics/Image.h"
#include "graphics/ImageFont.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Command handler for the first pass: it tries every conversion on each parameter, whatever the
// command is, and returns true for all of them. Results are discarded apart from the defines,
// which feed later references.
class Exercising : public DescParser {
public:
    bool HandleCommand(ListDataElement& words) override {
        // Word 0 is the command's own name, so the parameters start at 1.
        for (std::size_t i = 1; i < words.mElementVector.size(); ++i) {
            DataElement* e = words.mElementVector[i];
            std::wstring s;
            std::vector<std::wstring> strings;
            std::vector<int> ints;
            std::vector<double> doubles;
            ListDataElement list;
            DataToString(e, s);
            DataToStringVector(e, strings);
            DataToIntVector(e, ints);
            DataToDoubleVector(e, doubles);
            DataToList(e, &list);
            DataElementToString(&list);
        }
        // "Define NAME VALUE" keeps values so that later commands can refer to them.
        if (words.mElementVector.size() == 3 && !words.mElementVector[1]->mIsList) {
            const std::wstring& name = static_cast<SingleDataElement*>(words.mElementVector[1])->mString;
            if (!IsImmediateValue(name)) {
                DataElement* v = words.mElementVector[2];
                // A list is stored with its references already resolved, in a new list that is
                // deleted here if resolving fails and otherwise handed to SetDefine. Any other
                // value is duplicated, because the original still belongs to the command being
                // handled.
                if (v->mIsList) {
                    auto* list = new ListDataElement();
                    if (!Dereference(static_cast<ListDataElement*>(v), list)) {
                        delete list;
                        return true;
                    }
                    SetDefine(name, list);
                } else {
                    SetDefine(name, v->Duplicate());
                }
            }
        }
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024)
        return 0;
    std::string path = "/tmp/tolvane_font_descriptor_fuzz." + std::to_string(getpid());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    Exercising parser;
    parser.LoadDescriptor(path);
    // A real (small) glyph image: without a renderer it keeps its pixels and draws nothing.
    static Image* glyphs = [] {
        auto* image = new Image();
        std::vector<uint32_t> pixels(64 * 32, 0xFFFFFFFFu);
        image->SetBits(pixels.data(), 64, 32, true);
        return image;
    }();
    // The loader must be in place before the font below reads the descriptor. It ignores the names
    // it is given, so every layer it is asked for gets the same 64 by 32 image.
    FontData::SetImageLoader([](const std::string&, const std::string&, bool) {
        return FontData::LayerImage{glyphs, 64, 32};
    });
    ImageFont font(path, true, 1.0);
    const std::wstring text = L"AV Wa'\"\\x";
    font.StringWidth(text);
    std::vector<Rect> rects;
    int width = 0;
    font.DrawStringEx(nullptr, 0, 0, text, Color(255, 255, 255, 255), FRect(), &rects, &width);
    // Size, scale and tags change after the first measurement, so the second one has to work from
    // new settings rather than from anything kept from before.
    font.SetPointSize(17);
    font.SetScale(1.5);
    font.AddTag(L"bold");
    font.StringWidth(text);
    // The copy is declared last, so it is destroyed while the font it came from still exists.
    std::unique_ptr<Font> copy(font.Duplicate());
    copy->StringWidth(text);
    std::remove(path.c_str());
    return 0;
}
