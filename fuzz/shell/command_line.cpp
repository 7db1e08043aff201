// The command line is outside input: any text is split and judged without a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool screenSaver = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const CommandLineOptions options = ParseCommandLineOptions(text, screenSaver);
    if (options.refusal && options.refusal->rfind(L"Invalid command line parameter: ", 0) != 0)
        __builtin_trap();
    return 0;
}
