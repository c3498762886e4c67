// The head state of the unit connection: video values as last requested or
// read, the thresholded intensity look-up table, the acquisition flags, the
// unit's release, sensor state and input byte; and the decoding of a laser
// line from the unit's row words into the compact point list.
#pragma once

#include "EcuMessages.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

class CQV_EcuLink;

class CQV_SensorState {
 public:
  static constexpr int kRowCount = 480;
  // Words of one line that are read; a longer line is read and dropped.
  static constexpr std::size_t kMaxLineWords = 5000;
  static constexpr std::size_t kVideoRecordSize = 26;
  static constexpr std::size_t kLutSize = 256;
  using Lut = std::array<std::uint8_t, kLutSize>;
  using VideoRecord = std::array<std::uint8_t, kVideoRecordSize>;

  // Loads the base look-up table from "Lut.txt" beside the program.
  explicit CQV_SensorState(CQV_EcuLink& link);

  // Reads the six counter values, the status byte, the word count and the
  // words of a laser line (reply 135), and decodes it. None when a read
  // failed or the line does not decode; a line of more than kMaxLineWords
  // words is read and dropped.
  std::unique_ptr<EcuAcquisitionBlock> ReadAcquisition();

  // Decodes the row words of a line (one word per image row, then the
  // trailer): the compact point list, the count of other words, the points
  // and the trailer average. A row without a spot (0xFFE0), a row at column
  // 0 and a row followed by a word that is not a row yield no point; a
  // divisor of 0 gives the average 0.0. None (and a trace) unless the line
  // holds exactly 480 rows.
  static std::unique_ptr<EcuAcquisitionBlock> DecodeLine(const std::uint16_t* words, std::size_t count);

  // Reads the payload of a video-settings read (REGL sub-code 2): a status
  // byte, and when it is 0 the automatic-video record, the thresholded table,
  // the integration time index and the laser power index.
  void ReadVideoSettings();

  // The base table: "Lut.txt" of the folder (ParseLut). Without the file, or
  // when no line of it holds a value, the identity. Traces the table.
  static void LoadBaseLut(const std::filesystem::path& folder);
  // Entry i from line i + 1 when the line holds one decimal number from 0 to
  // 255 (blanks around it allowed); any other line is refused with a trace,
  // and its entry, like those without a line, keeps the identity. False when
  // no line was taken.
  static bool ParseLut(std::string_view text, Lut& table);
  static const Lut& BaseLut();
  // Entry i: 0 when i < threshold or base[i] < base[threshold], else
  // base[i] - base[threshold] + 1 (at most 255).
  void BuildLutTable(std::uint8_t threshold);
  const Lut& GetLutTable() const { return m_lutTable; }
  // The index of the first non-zero entry of the thresholded table (0 when
  // there is none).
  std::uint8_t GetLutThreshold() const;

  void SetLaserPower(std::uint8_t index) { m_laserPower = index; }
  std::uint8_t GetLaserPower() const { return m_laserPower; }
  void SetIntegrationTime(std::uint8_t index) { m_integrationTime = index; }
  std::uint8_t GetIntegrationTime() const { return m_integrationTime; }
  void SetVideoRecord(const VideoRecord& record) { m_videoRecord = record; }
  const VideoRecord& GetVideoRecord() const { return m_videoRecord; }

  // Acquisition flags of the start commands: the trigger flag (triggered
  // runs) and the function flag (line streams).
  void SetAcquisitionFlags(bool trigger, bool function) {
    m_triggerFlag = trigger;
    m_functionFlag = function;
  }
  bool GetTriggerFlag() const { return m_triggerFlag; }
  bool GetFunctionFlag() const { return m_functionFlag; }

  void SetRelease(std::uint16_t release) { m_release = release; }
  std::uint16_t GetRelease() const { return m_release; }
  void SetSensorState(std::uint16_t state) { m_sensorState = state; }
  std::uint16_t GetSensorState() const;
  void SetInput(std::uint8_t input) { m_input = input; }
  std::uint8_t GetInput() const { return m_input; }

 private:
  CQV_EcuLink& m_link;
  std::uint8_t m_laserPower = 0;
  std::uint8_t m_integrationTime = 0;
  VideoRecord m_videoRecord{};
  Lut m_lutTable{};
  bool m_triggerFlag = true;
  bool m_functionFlag = false;
  std::vector<std::uint16_t> m_words;  // the line being read
  std::uint16_t m_release = 0;
  std::uint16_t m_sensorState = 0;
  std::uint8_t m_input = 0;
};
