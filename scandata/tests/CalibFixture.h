// Calibration files built in code for the tests: a byte builder for the
// binary and text forms, the 268-byte reference calibration, a temporary
// hardware folder and settings that point the calibration classes at it.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "CQV_CalibQD.h"
#include "CQV_CalibSettings.h"
#include "MessageBox.h"
#include "Text.h"

namespace calibtest {

using Bytes = std::vector<std::uint8_t>;

struct Quad {
  double q[8];
  double height[4];
};

// The contents of a calibration file, written in either form.
struct CalibSpec {
  char version = '4';
  std::int32_t sensor = 3;
  std::int32_t serial = 4711;
  std::int32_t lmin = 0, lmax = 3, cmin = 0, cmax = 4;
  std::int32_t quadCount = 2;
  std::vector<std::string> rows = {"00000", "01120", "01120", "00000"};  // one digit per cell
  std::vector<Quad> quads = {{{10, 1, 2, 20, 3, 4, 0, 0}, {0.5, 0, 0, 0.25}},
                             {{1, 0, 0, 2, 0, 0, 0, 1}, {0, 0, 0, 0}}};
  std::uint8_t date1[2] = {1, 2};
  std::int32_t year1 = 2020;
  std::uint8_t date2[2] = {15, 6};
  std::int32_t year2 = 2021;
  std::vector<std::pair<std::int32_t, std::int32_t>> deadPixels = {{4, 3}};  // column, row
  std::string modelLine = "Modele = Tavrel RQA";
};

inline void PutInt(Bytes& out, std::int32_t value) {
  for (int k = 0; k < 4; ++k) out.push_back(std::uint8_t(std::uint32_t(value) >> (8 * k)));
}

inline void PutDouble(Bytes& out, double value) {
  std::uint8_t raw[8];
  std::memcpy(raw, &value, 8);
  out.insert(out.end(), raw, raw + 8);
}

inline Bytes Binary(const CalibSpec& s) {
  Bytes out = {'C', 'A', 'L', std::uint8_t(s.version)};
  for (std::int32_t v : {s.sensor, s.serial, s.lmin, s.lmax, s.cmin, s.cmax, s.quadCount}) PutInt(out, v);
  for (const std::string& row : s.rows)
    for (char cell : row) out.push_back(std::uint8_t(cell - '0'));
  for (const Quad& quad : s.quads)
    for (double v : quad.q) PutDouble(out, v);
  if (s.version >= '2') {
    out.insert(out.end(), {s.date1[0], s.date1[1]});
    PutInt(out, s.year1);
    out.insert(out.end(), {s.date2[0], s.date2[1]});
    PutInt(out, s.year2);
  }
  if (s.version >= '3')
    for (const Quad& quad : s.quads)
      for (double v : quad.height) PutDouble(out, v);
  if (s.version >= '4') {
    PutInt(out, std::int32_t(s.deadPixels.size()));
    for (auto [column, row] : s.deadPixels) {
      PutInt(out, column);
      PutInt(out, row);
    }
  }
  return out;
}

// The text form of the same contents (no dates, heights or dead pixels),
// UTF-16LE with CRLF line ends.
inline Bytes Text(const CalibSpec& s) {
  std::string text = s.modelLine + "\r\nNumero serie = " + std::to_string(s.serial) + "\r\n";
  text += "Lmin " + std::to_string(s.lmin) + "\r\nLmax " + std::to_string(s.lmax) + "\r\n";
  text += "Cmin " + std::to_string(s.cmin) + "\r\nCmax " + std::to_string(s.cmax) + "\r\n";
  text += "Nb quadrilateres " + std::to_string(s.quadCount) + "\r\n";
  for (std::size_t i = 0; i < s.rows.size(); ++i)
    for (std::size_t j = 0; j < s.rows[i].size(); ++j)
      text += std::to_string(i) + " " + std::to_string(j) + " " + s.rows[i][j] + "\r\n";
  for (std::size_t n = 0; n < s.quads.size(); ++n) {
    text += std::to_string(n + 1);
    for (double v : s.quads[n].q) text += " " + platform::FormatDoubleShortest(v);
    text += "\r\n";
  }
  const std::string bytes = platform::WideToUtf16le(platform::Utf8ToWide(text));
  return Bytes(bytes.begin(), bytes.end());
}

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
public:
  TempFolder() {
    static std::atomic<int> counter{0};
    m_path = std::filesystem::temp_directory_path() /
             ("xelto_scandata_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(m_path);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  const std::filesystem::path& Path() const { return m_path; }

  std::string Write(const std::string& relative, const Bytes& bytes) const {
    const std::filesystem::path file = m_path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return file.string();
  }

private:
  std::filesystem::path m_path;
};

// Settings held in memory, installed for the lifetime of the object.
class FakeSettings : public CQV_CalibSettings {
public:
  FakeSettings() { CQV_CalibSettings::Install(this); }
  ~FakeSettings() override { CQV_CalibSettings::Install(nullptr); }

  std::wstring GetHardWarePath() override { return hardWarePath; }
  std::wstring GetCurrentMire() override { return currentMire; }
  bool SetCurrentMire(const std::wstring& name) override {
    if (!writable) return false;
    currentMire = name;
    return true;
  }

  std::uint32_t GetCalibrationMethod() override { return calibrationMethod; }

  std::wstring hardWarePath;
  std::wstring currentMire;
  bool writable = true;
  std::uint32_t calibrationMethod = 1;
};

// A hardware folder of its own, settings pointing at it, and every message
// box recorded.
class CalibFileTest : public ::testing::Test {
protected:
  CalibFileTest() { settings.hardWarePath = platform::Utf8ToWide(folder.Path().string()); }

  // Writes the bytes as Calibration/<name> in the hardware folder and reads them.
  bool Load(CQV_CalibQD& calib, const Bytes& bytes, const std::string& name = "test.cal") {
    folder.Write("Calibration/" + name, bytes);
    return calib.Read(platform::Utf8ToWide(name), true);
  }

  TempFolder folder;
  FakeSettings settings;
  platform::ScriptedMessageBoxResponder boxes;
};

}  // namespace calibtest
