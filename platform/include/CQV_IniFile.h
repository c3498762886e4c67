// Reads values of one ini file (the private-profile semantics of IniProfile.h).
#pragma once

#include <string>
#include <string_view>

class CQV_IniFile {
 public:
  // The longest value GetString answers, in characters.
  static constexpr std::size_t kMaxValueLength = 511;

  CQV_IniFile() = default;
  virtual ~CQV_IniFile() = default;

  void SetFileName(std::wstring_view path) { m_fileName = path; }
  const std::wstring& GetFileName() const { return m_fileName; }

  // The value of the key in the section, cut to kMaxValueLength characters;
  // empty when the file, the section or the key is missing.
  void GetString(std::wstring_view section, std::wstring_view key, std::wstring& value) const;

 private:
  std::wstring m_fileName;
};
