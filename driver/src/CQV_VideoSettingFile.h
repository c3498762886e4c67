// The video-setting file "REGLAGE.INI" of the hardware folder: one section
// per named setting with the keys POWER (laser power index), TIME
// (integration time index) and FILTRER (look-up-table threshold), each
// written as a decimal number. Two pseudo-settings never stand in the file:
// "<Default>" (power 6, time 4, threshold 15) and "<Custom>" (the values on
// the unit).
//
// Three readers take the file's values, each with its own defaults and
// limits (the table in the source): the sensor start, SetVideoSetting and the
// video-settings window. A missing file or section gives the reader's
// defaults.
#pragma once

#include "ScannerDriver.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct VideoSetting {
  std::uint8_t laserPower = 6;       // 0..6
  std::uint8_t integrationTime = 4;  // 0..7
  std::uint8_t lut = 15;             // look-up-table threshold

  bool operator==(const VideoSetting&) const = default;
};

enum class VideoSettingReader {
  SensorStart,      // defaults 0; compared as unsigned numbers (a negative value is too large)
  SetVideoSetting,  // defaults 6, 4, 15; kept within the ranges
  Window,           // defaults 0; compared as unsigned numbers, threshold 2..255
};

class CQV_VideoSettingFile {
 public:
  static constexpr std::wstring_view kDefaultName = L"<Default>";
  static constexpr std::wstring_view kCustomName = L"<Custom>";

  // The file of the hardware folder (`HardWarePath`), found there without
  // regard to case; "REGLAGE.INI" when there is none yet.
  CQV_VideoSettingFile();
  explicit CQV_VideoSettingFile(std::string path) : m_path(std::move(path)) {}

  const std::string& GetPath() const { return m_path; }

  // The setting names (section names) in file order.
  std::vector<std::wstring> Names() const;
  int Count() const { return static_cast<int>(Names().size()); }
  // Whether a section has exactly that name.
  bool Contains(std::wstring_view name) const;
  // Whether the readers find a section of that name (without regard to case).
  bool HasSection(std::wstring_view name) const;
  // Whether the name fits a listed entry whole (FillTitles): at most
  // kQvVideoSettingNameBytes - 1 bytes of UTF-8.
  static bool IsListableName(std::wstring_view name);
  // Whether the file can hold the name as a section name: no ']' and no
  // line end.
  static bool IsWritableName(std::wstring_view name);
  // Writes the names, UTF-8 cut to whole characters, into consecutive
  // 64-byte entries, at most `capacity` of them; answers how many.
  int FillTitles(char (*names)[kQvVideoSettingNameBytes], int capacity) const;

  // The setting's values as that reader takes them.
  VideoSetting Read(std::wstring_view name, VideoSettingReader reader) const;
  // Writes the three keys of the section (created when missing); false when
  // the name cannot be a section name, is not listable whole, or the file
  // cannot be written.
  bool Write(std::wstring_view name, const VideoSetting& setting) const;
  // Removes the section; true when nothing of that name is left.
  bool Delete(std::wstring_view name) const;

 private:
  std::string m_path;
};
