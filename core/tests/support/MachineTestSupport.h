// Small helpers of the machine, index-head and probe tests: file bytes, a
// little-endian byte builder that is independent of the archive class, the
// current folder changed for a scope, and axis machines built in code.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "CQV_AxisMachine.h"

using Bytes = std::vector<std::uint8_t>;

inline Bytes FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Appends little-endian fields as the files hold them.
class ByteBuilder {
 public:
  ByteBuilder& U16(std::uint16_t v) { return Raw(&v, sizeof v); }
  ByteBuilder& I32(std::int32_t v) { return Raw(&v, sizeof v); }
  ByteBuilder& F32(float v) { return Raw(&v, sizeof v); }
  ByteBuilder& F64(double v) { return Raw(&v, sizeof v); }
  // The marked UTF-16 text form for texts of fewer than 255 ASCII characters.
  ByteBuilder& Text(std::string_view ascii) {
    m_bytes.insert(m_bytes.end(), {0xFF, 0xFE, 0xFF, static_cast<std::uint8_t>(ascii.size())});
    for (char c : ascii) m_bytes.insert(m_bytes.end(), {static_cast<std::uint8_t>(c), 0});
    return *this;
  }
  // The CQV_Matrix archive form: version 1 and 16 doubles.
  ByteBuilder& Matrix(const double (&m)[16]) {
    U16(1);
    for (double v : m) F64(v);
    return *this;
  }
  ByteBuilder& Identity() {
    static constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return Matrix(kIdentity);
  }
  const Bytes& Get() const { return m_bytes; }

 private:
  ByteBuilder& Raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + n);
    return *this;
  }
  Bytes m_bytes;
};

// An arm machine file: version 12, machine type 2, the arm's display name,
// the positioned flag and the positioning matrix (16 doubles).
inline Bytes ArmMachineFileBytes(std::string_view displayName, bool positioned, const double (&matrix)[16]) {
  ByteBuilder bytes;
  bytes.U16(12).I32(2).Text(displayName).I32(positioned ? 1 : 0);
  for (double v : matrix) bytes.F64(v);
  return bytes.Get();
}

// Makes a folder the current one while alive.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::filesystem::path& folder) : m_previous(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedCurrentFolder() {
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
  }
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

 private:
  std::filesystem::path m_previous;
};

// An axis machine with these axis letters in file order ('\0' for none),
// identity frames, and its axis map filled.
inline void SetAxisLetters(CQV_AxisMachine& machine, std::string_view letters) {
  for (int i = 0; i < CQV_AxisMachine::kAxisCount; ++i) {
    machine.GetAxis(i)->SetLetter(i < static_cast<int>(letters.size()) ? letters[static_cast<std::size_t>(i)] : 0);
  }
  machine.MapAxisLetters();
}

inline std::wstring Wide(const std::filesystem::path& path) { return path.wstring(); }
