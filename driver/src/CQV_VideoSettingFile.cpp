/*
 * Reads and writes named video settings, kept as sections of REGLAGE.INI in the hardware folder.
 * The constructor resolves the file's path once. Every other method goes back to the file through
 * the profile functions, so changes made by others are seen. Read applies one of three rule sets,
 * chosen by the reader, to keep the POWER, TIME and FILTRER keys in range.
 */
#include "CQV_VideoSettingFile.h"

#include "Files.h"
#include "IniProfile.h"
#include "NamedSettings.h"
#include "Text.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr char kFileName[] = "REGLAGE.INI";

// How a reader keeps a value within its limits.
enum class Limit {
  Signed,    // below the low limit gives the low one, above the high one the high one
  Unsigned,  // the same on the value taken as unsigned: a negative value gives the high limit
};

struct KeyRule {
  int defaultValue;
  std::uint32_t low;
  std::uint32_t high;
  Limit limit;
};

// The rules of one reader for POWER, TIME and FILTRER.
struct ReaderRules {
  KeyRule power;
  KeyRule time;
  KeyRule filter;
};

// Indexed by VideoSettingReader.
constexpr ReaderRules kReaderRules[] = {
    // The sensor start.
    {{0, 0, 6, Limit::Unsigned}, {0, 0, 7, Limit::Unsigned}, {0, 2, 255, Limit::Unsigned}},
    // SetVideoSetting.
    {{6, 0, 6, Limit::Signed}, {4, 0, 7, Limit::Signed}, {15, 0, 255, Limit::Signed}},
    // The video-settings window.
    {{0, 0, 6, Limit::Unsigned}, {0, 0, 7, Limit::Unsigned}, {0, 2, 255, Limit::Unsigned}},
};

std::uint8_t ReadKey(const std::string& path, std::wstring_view section, const wchar_t* key, const KeyRule& rule) {
  const int value = platform::GetProfileInt(path, section, key, rule.defaultValue);
  // The unsigned clamp turns -1 into 4294967295 and so into the high limit (6 for POWER); the
  // signed branch below gives 0 for it. Under the unsigned rules a missing FILTRER falls back to
  // 0, which the low limit raises to 2.
  if (rule.limit == Limit::Unsigned)
    return static_cast<std::uint8_t>(std::clamp(static_cast<std::uint32_t>(value), rule.low, rule.high));
  return static_cast<std::uint8_t>(
      std::clamp(value, static_cast<int>(rule.low), static_cast<int>(rule.high)));
}

}  // namespace

CQV_VideoSettingFile::CQV_VideoSettingFile() {
  std::string folder = GetHardwareFolder();
  // Without a hardware folder the file is looked for in the working directory.
  if (folder.empty()) folder = ".";
  const std::optional<std::string> found = platform::ResolveNoCase(folder, kFileName);
  m_path = found ? *found : platform::JoinPath(folder, kFileName);
}

std::vector<std::wstring> CQV_VideoSettingFile::Names() const { return platform::GetSectionNames(m_path); }

bool CQV_VideoSettingFile::Contains(std::wstring_view name) const {
  // An exact match, unlike HasSection, which ignores case.
  const std::vector<std::wstring> names = Names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool CQV_VideoSettingFile::HasSection(std::wstring_view name) const {
  const std::vector<std::wstring> names = Names();
  return std::any_of(names.begin(), names.end(), [&](const std::wstring& n) { return platform::EqualsNoCase(n, name); });
}

bool CQV_VideoSettingFile::IsListableName(std::wstring_view name) {
  // The UTF-8 bytes must leave room for the terminator FillTitles adds, so such a name is never
  // cut when listed.
  return platform::WideToUtf8(name).size() < static_cast<std::size_t>(kQvVideoSettingNameBytes);
}

bool CQV_VideoSettingFile::IsWritableName(std::wstring_view name) {
  // A ']' would close the section header early, and a line break would split it.
  return name.find_first_of(L"]\r\n") == std::wstring_view::npos;
}

int CQV_VideoSettingFile::FillTitles(char (*names)[kQvVideoSettingNameBytes], int capacity) const {
  if (names == nullptr || capacity <= 0) return 0;
  int written = 0;
  for (const std::wstring& name : Names()) {
    // Names beyond capacity are dropped; the return counts only those written.
    if (written == capacity) break;
    const std::string text = platform::Utf8Prefix(platform::WideToUtf8(name), kQvVideoSettingNameBytes - 1);
    char* entry = names[written++];
    // Zeroing first leaves every entry NUL-terminated and padded.
    std::memset(entry, 0, kQvVideoSettingNameBytes);
    std::memcpy(entry, text.data(), text.size());
  }
  return written;
}

VideoSetting CQV_VideoSettingFile::Read(std::wstring_view name, VideoSettingReader reader) const {
  const ReaderRules& rules = kReaderRules[static_cast<int>(reader)];
  VideoSetting setting;
  setting.laserPower = ReadKey(m_path, name, L"POWER", rules.power);
  setting.integrationTime = ReadKey(m_path, name, L"TIME", rules.time);
  setting.lut = ReadKey(m_path, name, L"FILTRER", rules.filter);
  return setting;
}

bool CQV_VideoSettingFile::Write(std::wstring_view name, const VideoSetting& setting) const {
  // A name listed cut would select another setting, or none.
  if (!IsListableName(name)) return false;
  const auto write = [&](const wchar_t* key, std::uint8_t value) {
    return platform::WriteProfileString(m_path, name, key, platform::FormatIntW(value));
  };
  // The && chain stops at the first failed write, leaving the keys before it written.
  return write(L"POWER", setting.laserPower) && write(L"TIME", setting.integrationTime) &&
         write(L"FILTRER", setting.lut);
}

bool CQV_VideoSettingFile::Delete(std::wstring_view name) const {
  return platform::WriteProfileString(m_path, name, std::nullopt, std::nullopt);
}
