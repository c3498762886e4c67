/*
 * Stores the simulated arm's two settings as decimal text under one ini section, and parses such
 * text into a 32-bit unsigned value with DecimalValue. Load reads each key and narrows it to its
 * field; Save formats both fields and writes them in turn.
 */
#include "SimuSettings.h"

#include <limits>

#include "IniProfile.h"
#include "Text.h"

namespace {

constexpr std::wstring_view kSection = L"Arm parameters";
constexpr std::wstring_view kTriggerDuration = L"Trigger duration";
constexpr std::wstring_view kLineDelay = L"Delay between lines";

std::uint32_t ReadValue(const std::string& path, std::wstring_view key) {
  return DecimalValue(platform::GetProfileString(path, kSection, key, L""));
}

}  // namespace

std::uint32_t DecimalValue(std::wstring_view text) {
  std::int64_t value = 0;
  const platform::NumberScan scan = platform::ScanInt64(text, value);
  if (!scan.matched) return 0;
  // Values that are too large saturate: 5000000000 reads as 4294967295.
  if (scan.overflow || value > std::numeric_limits<std::uint32_t>::max()) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(value);  // a negative number wraps, as an unsigned conversion does
}

SimuSettings SimuSettings::Load(const std::string& iniFilePath) {
  SimuSettings settings;
  // Narrowing to 16 bits keeps the low bits only, so an entry of 65537 loads as 1.
  settings.triggerDuration = static_cast<std::uint16_t>(ReadValue(iniFilePath, kTriggerDuration));
  settings.lineDelay = static_cast<int>(ReadValue(iniFilePath, kLineDelay));
  return settings;
}

bool SimuSettings::Save(const std::string& iniFilePath) const {
  const std::wstring duration = platform::FormatIntW(triggerDuration);
  const std::wstring delay = platform::FormatIntW(lineDelay);
  // The line delay is written only if the trigger duration was written, and true means both writes
  // succeeded.
  return platform::WriteProfileString(iniFilePath, kSection, kTriggerDuration, duration) &&
         platform::WriteProfileString(iniFilePath, kSection, kLineDelay, delay);
}
