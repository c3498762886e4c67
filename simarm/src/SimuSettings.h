// The two settings of the simulated arm and their file "QVSimu.ini",
// section "Arm parameters": "Trigger duration" (µs, written with "%u") and
// "Delay between lines" (ms, written with "%d").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct SimuSettings {
  std::uint16_t triggerDuration = 0;
  int lineDelay = 0;

  // Reads both keys; a missing file, key or number reads as 0, and the
  // trigger duration keeps the low 16 bits of its value.
  static SimuSettings Load(const std::string& iniFilePath);
  // Writes both keys, creating the file and the section when missing.
  bool Save(const std::string& iniFilePath) const;
};

// The unsigned decimal number that leads the text (blanks and a sign
// allowed), kept to 32 bits; 0 when the text holds no number, the largest
// value when it overflows.
std::uint32_t DecimalValue(std::wstring_view text);
