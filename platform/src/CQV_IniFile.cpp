/*
 * Reads a string from the INI file named by m_fileName, converted to UTF-8, and cuts it to
 * kMaxValueLength.
 */
#include "CQV_IniFile.h"

#include "IniProfile.h"
#include "Text.h"

void CQV_IniFile::GetString(std::wstring_view section, std::wstring_view key, std::wstring& value) const {
  value = platform::GetProfileString(platform::WideToUtf8(m_fileName), section, key, L"");
  if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
}
