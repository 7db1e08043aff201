// tolvane-mapgen PROGRAM MAP [LINES]: writes the map file that the crash report
// reads, from the program's ELF symbol table and, when given, the line table as
// "objdump --dwarf=decodedline" prints it.
//
// Addresses are logical: the 1-based number of the program's loadable segment that
// holds the address, and the offset from that segment's start, as the crash report
// computes them at run time. The layout:
//   symbol lines  " SSSS:OOOOOOOO       <decorated name> <address> f   <program>"
//   "Line numbers for <program>(<source file>) segment .text", then lines of
//   exactly 80 characters with four entries "%6d %04X:%08X" (the last padded).

#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns a program's symbols and line rows into text keyed by segment and offset. main loads the
// whole program into a string, ReadElf collects segments and symbols from it, and ToLogical
// converts each address just before it is printed. The segment list must keep the order of the
// program headers, because an entry's index gives the printed number. ReadLines runs only when a
// third argument is given, and its rows go through the same segments. Entries that ToLogical
// cannot place are left out without failing the run.
struct Segment {
    uint64_t start;
    uint64_t size;
};

struct Logical {
    int segment;
    uint64_t offset;
};

// Takes the first segment that fits and leaves out untouched when none does. With a second segment
// at 0x2000, address 0x2010 becomes segment 2, offset 0x10.
bool ToLogical(const std::vector<Segment>& segments, uint64_t address, Logical* out)
{
    for (size_t i = 0; i < segments.size(); ++i) {
        // The end itself is included, so a symbol placed right behind the last byte still
        // resolves. Subtracting after the start check avoids a sum that could overflow.
        if (address >= segments[i].start && address - segments[i].start <= segments[i].size) {
            *out = {static_cast<int>(i + 1), address - segments[i].start};
            return true;
        }
    }
    return false;
}

template <typename T>
bool ReadAt(const std::string& file, uint64_t offset, T* out)
{
    // The offset is tested first so that the subtraction cannot wrap. In a 100-byte file, a
    // 16-byte struct at offset 90 is refused because only 10 bytes remain.
    if (offset > file.size() || file.size() - offset < sizeof(T))
        return false;
    // Copied rather than cast, since the offset need not be aligned for T.
    std::memcpy(out, file.data() + offset, sizeof(T));
    return true;
}

// Appends to both vectors and may leave them partly filled when it returns false, so they are
// usable only after true. A program without a symbol table still succeeds, with no symbols.
bool ReadElf(const std::string& file, std::vector<Segment>* segments,
             std::vector<std::pair<uint64_t, std::string>>* symbols)
{
    Elf64_Ehdr header;
    if (!ReadAt(file, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64)
        return false;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr program;
        // The step between entries comes from the file header, not from the size of the struct.
        if (!ReadAt(file, header.e_phoff + static_cast<uint64_t>(i) * header.e_phentsize, &program))
            return false;
        // The memory size also covers zero-initialised data, which takes no space in the file;
        // with the file size alone, objects there would find no segment.
        if (program.p_type == PT_LOAD)
            segments->push_back({program.p_vaddr, std::max(program.p_memsz, program.p_filesz)});
    }
    // All section headers are read up front, because a symbol table names its string table by
    // index and that section may come later.
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (int i = 0; i < header.e_shnum; ++i)
        if (!ReadAt(file, header.e_shoff + static_cast<uint64_t>(i) * header.e_shentsize, &sections[static_cast<size_t>(i)]))
            return false;
    for (const Elf64_Shdr& table : sections) {
        if (table.sh_type != SHT_SYMTAB || table.sh_link >= sections.size())
            continue;
        const Elf64_Shdr& strings = sections[table.sh_link];
        for (uint64_t at = 0; at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            if (!ReadAt(file, table.sh_offset + at, &symbol))
                break;
            const int type = ELF64_ST_TYPE(symbol.st_info);
            // Keeps only functions and objects that this program defines; imported symbols have no
            // section here and no address to map.
            if ((type != STT_FUNC && type != STT_OBJECT) || symbol.st_shndx == SHN_UNDEF || symbol.st_value == 0 ||
                symbol.st_name >= strings.sh_size)
                continue;
            const char* name = file.data() + strings.sh_offset + symbol.st_name;
            const size_t room = strings.sh_size - symbol.st_name;
            symbols->push_back({symbol.st_value, std::string(name, strnlen(name, room))});
        }
    }
    return true;
}

// "objdump --dwarf=decodedline": blocks headed by "<source file>:", then rows
// "<file name> <line> 0x<address> ...".
std::map<std::string, std::vector<std::pair<int, uint64_t>>> ReadLines(std::istream& in)
{
    std::map<std::string, std::vector<std::pair<int, uint64_t>>> lines;
    std::string source;
    std::string line;
    while (std::getline(in, line)) {
        // Rows contain spaces, so a final colon without any space marks a heading: "src/a.cpp:"
        // makes src/a.cpp the source of the rows that follow.
        if (!line.empty() && line.back() == ':' && line.find(' ') == std::string::npos) {
            source = line.substr(0, line.size() - 1);
            continue;
        }
        std::istringstream fields(line);
        std::string name, number, address;
        // Drops titles, rows before the first heading and rows whose second field is not a plain
        // number. The digit check must come before std::stoi, which throws on text. "a.cpp 12
        // 0x401136" passes and is stored as 12 and 0x401136.
        if (source.empty() || !(fields >> name >> number >> address) || address.rfind("0x", 0) != 0 ||
            number.find_first_not_of("0123456789") != std::string::npos)
            continue;
        lines[source].push_back({std::stoi(number), std::stoull(address, nullptr, 16)});
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: tolvane-mapgen PROGRAM MAP [LINES]\n");
        return 2;
    }
    std::ifstream program(argv[1], std::ios::binary);
    // A file that cannot be opened gives an empty string, which ReadElf then refuses. The extra
    // parentheses keep this from being parsed as a function declaration.
    const std::string file((std::istreambuf_iterator<char>(program)), std::istreambuf_iterator<char>());
    std::vector<Segment> segments;
    std::vector<std::pair<uint64_t, std::string>> symbols;
    if (!ReadElf(file, &segments, &symbols)) {
        std::fprintf(stderr, "tolvane-mapgen: %s is not a 64-bit ELF program\n", argv[1]);
        return 1;
    }
    // Orders by address and, for equal addresses, by name, so the output does not depend on the
    // order in the symbol table.
    std::sort(symbols.begin(), symbols.end());

    std::string name = argv[1];
    // Without a slash, npos + 1 wraps to 0 and the whole argument is kept.
    name = name.substr(name.find_last_of('/') + 1);
    std::ofstream map(argv[2], std::ios::binary | std::ios::trunc);
    map << " " << name << "\n\n  Address         Publics by Value              Rva+Base     Lib:Object\n\n";
    char row[256];
    for (const auto& [address, symbol] : symbols) {
        Logical logical;
        // A space would end the name early in the space-separated row, so such symbols are
        // dropped.
        if (!ToLogical(segments, address, &logical) || symbol.empty() || symbol.find(' ') != std::string::npos ||
            symbol.size() > 3000)
            continue;
        std::snprintf(row, sizeof row, " %04X:%08llX       ", logical.segment,
                      static_cast<unsigned long long>(logical.offset));
        // Written straight to the stream, because a decorated name can be far longer than row.
        map << row << symbol;
        std::snprintf(row, sizeof row, " %016llX f   %s\n", static_cast<unsigned long long>(address), name.c_str());
        map << row;
    }

    if (argc == 4) {
        std::ifstream in(argv[3]);
        for (const auto& [source, entries] : ReadLines(in)) {
            if (source.find(')') != std::string::npos)
                continue;  // the reader takes the text up to the last ')'
            map << "\nLine numbers for " << name << "(" << source << ") segment .text\n\n";
            std::string text;
            for (const auto& [number, address] : entries) {
                Logical logical;
                // A seventh digit would widen the entry, which is 6 + 1 + 4 + 1 + 8 = 20
                // characters, and four of them would no longer make 80.
                if (!ToLogical(segments, address, &logical) || number > 999999)
                    continue;
                std::snprintf(row, sizeof row, "%6d %04X:%08llX", number, logical.segment,
                              static_cast<unsigned long long>(logical.offset));
                text += row;
                if (text.size() == 80) {
                    map << text << "\n";
                    text.clear();
                }
            }
            // One to three entries can be left over; two take 40 characters and get 40 spaces.
            if (!text.empty())
                map << text << std::string(80 - text.size(), ' ') << "\n";
        }
    }
    // A failed open or write leaves the stream in an error state, and this is the one place that
    // looks at it.
    return map ? 0 : 1;
}
