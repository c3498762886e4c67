// The symbols a shared library exports: the defined, non-local entries of
// its dynamic symbol table (what `nm -D --defined-only` lists), read from the
// ELF file itself. For the tests that check each deliverable exports exactly
// its interface.
#pragma once

#include <elf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace elfsymbols {

// The bytes of the file from offset on, or nothing when it is shorter.
inline std::optional<std::vector<char>> ReadAt(std::ifstream& file, std::uint64_t offset, std::uint64_t size) {
  std::vector<char> bytes(size);
  file.seekg(static_cast<std::streamoff>(offset));
  if (!file.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return bytes;
}

template <typename Record>
Record RecordAt(const std::vector<char>& bytes, std::size_t offset) {
  Record record;
  std::memcpy(&record, bytes.data() + offset, sizeof record);
  return record;
}

// Nothing for a file that is not a 64-bit little-endian ELF file with a
// dynamic symbol table.
inline std::optional<std::set<std::string>> ExportedSymbols(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const auto header = ReadAt(file, 0, sizeof(Elf64_Ehdr));
  if (!header) return std::nullopt;
  const auto ehdr = RecordAt<Elf64_Ehdr>(*header, 0);
  if (std::memcmp(ehdr.e_ident, ELFMAG, SELFMAG) != 0 || ehdr.e_ident[EI_CLASS] != ELFCLASS64 ||
      ehdr.e_ident[EI_DATA] != ELFDATA2LSB || ehdr.e_shentsize != sizeof(Elf64_Shdr)) {
    return std::nullopt;
  }
  const auto sections = ReadAt(file, ehdr.e_shoff, std::uint64_t{ehdr.e_shnum} * sizeof(Elf64_Shdr));
  if (!sections) return std::nullopt;
  for (std::size_t i = 0; i < ehdr.e_shnum; ++i) {
    const auto dynsym = RecordAt<Elf64_Shdr>(*sections, i * sizeof(Elf64_Shdr));
    if (dynsym.sh_type != SHT_DYNSYM || dynsym.sh_link >= ehdr.e_shnum) continue;
    const auto strtab = RecordAt<Elf64_Shdr>(*sections, dynsym.sh_link * sizeof(Elf64_Shdr));
    const auto symbols = ReadAt(file, dynsym.sh_offset, dynsym.sh_size);
    const auto names = ReadAt(file, strtab.sh_offset, strtab.sh_size);
    if (!symbols || !names || names->empty() || names->back() != '\0') return std::nullopt;
    std::set<std::string> exported;
    for (std::size_t at = 0; at + sizeof(Elf64_Sym) <= symbols->size(); at += sizeof(Elf64_Sym)) {
      const auto symbol = RecordAt<Elf64_Sym>(*symbols, at);
      if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_BIND(symbol.st_info) == STB_LOCAL) continue;
      if (symbol.st_name >= names->size()) return std::nullopt;
      exported.insert(names->data() + symbol.st_name);
    }
    return exported;
  }
  return std::nullopt;
}

// The names of one set missing from the other, for a readable failure.
inline std::string Difference(const std::set<std::string>& from, const std::set<std::string>& without) {
  std::string listed;
  for (const std::string& name : from) {
    if (!without.count(name)) listed += " " + name;
  }
  return listed;
}

// Expects the library to export exactly these names.
inline void ExpectExactExports(const std::filesystem::path& library, const std::set<std::string>& expected) {
  const auto exported = ExportedSymbols(library);
  ASSERT_TRUE(exported) << "no dynamic symbol table read from " << library;
  EXPECT_EQ(*exported, expected) << library << "\nexported beyond its interface:" << Difference(*exported, expected)
                                 << "\nmissing:" << Difference(expected, *exported);
}

}  // namespace elfsymbols
