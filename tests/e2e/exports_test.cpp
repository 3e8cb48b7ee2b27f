// The module exports its three entry points and nothing else: read from the
// shared object's dynamic symbol table.
#include "bundle.h"

#include <elf.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Reads the whole module file into memory, treats it as a 64-bit ELF image and collects the names
// of defined global or weak symbols from each dynamic symbol section, taking each name from the
// string table that section links to. The test compares that set with exactly the three module
// entry points, so any extra exported symbol fails it.
std::set<std::string> definedDynamicSymbols(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    // A file shorter than an ELF header yields an empty set, which then fails the comparison in
    // the test.
    if (bytes.size() < sizeof(Elf64_Ehdr))
        return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM)
            continue;
        const Elf64_Shdr& strings = sections[sections[i].sh_link];
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sections[i].sh_offset);
        const size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        // Index 0 of a symbol table is the reserved null entry, so the walk starts at 1.
        for (size_t s = 1; s < count; ++s) {
            const Elf64_Sym& sym = symbols[s];
            const int binding = ELF64_ST_BIND(sym.st_info);
            // Undefined symbols are imports and local ones are not visible outside the module, so
            // neither counts as an export.
            if (sym.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
                continue;
            names.insert(bytes.data() + strings.sh_offset + sym.st_name);
        }
    }
    return names;
}

} // namespace

TEST(Exports, OnlyTheThreeEntryPoints) {
    auto path = vst3host::Module::findLibrary(e2e::bundlePath());
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(definedDynamicSymbols(path.value()),
              (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}
