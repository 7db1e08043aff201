// XML parser and loader base: any bytes as a data file (each byte-order mark is
// reachable from the seeds), read through Parser with every typed getter.
#include "resources/Parser.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

class FuzzParser : public Parser {
public:
    void HandleElementStart(const std::wstring& name) override
    {
        mSum += static_cast<unsigned>(GetAttributeInt(L"n")) + static_cast<unsigned>(GetAttributeIntOrDefault(name, 1));
        mReal += GetAttributeFloat(L"f");
        mSum += GetAttributeBool(L"b") ? 1 : 0;
        for (const auto& [key, value] : mElement.mAttributes)
            mSum += static_cast<unsigned>(key.size() + value.size());
    }
    void HandleText(const std::wstring& text) override { mSum += static_cast<unsigned>(text.size()); }
    unsigned mSum = 0;  // unsigned: the sums may wrap
    double mReal = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/tolvane-fuzz-xml-" + std::to_string(::getpid()) + ".xml";
    SetParserErrorHandler([](const std::wstring&) {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    FuzzParser parser;
    parser.LoadFile(path);
    std::remove(path.c_str());
    return 0;
}
