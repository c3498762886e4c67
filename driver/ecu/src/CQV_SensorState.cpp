/*
 * Reads the acquisition and video-settings replies from the link and keeps sensor state from them.
 * The constructor loads the base look-up table from the executable's folder. ReadAcquisition reads
 * the counters, a status byte and a word count, then the line's words into m_words, which is sized
 * once for kMaxLineWords and reused for every line, and hands them to DecodeLine. It returns null
 * on a short read, an oversized line or a line that does not decode.
 */
#include "CQV_SensorState.h"

#include "CQV_EcuLink.h"
#include "DynamicLibrary.h"
#include "EcuTrace.h"

#include <algorithm>

CQV_SensorState::CQV_SensorState(CQV_EcuLink& link) : m_link(link), m_words(kMaxLineWords) {
  LoadBaseLut(platform::ExecutableFolder());
}

std::unique_ptr<EcuAcquisitionBlock> CQV_SensorState::ReadAcquisition() {
  std::array<double, kEcuCounterCount> counters{};
  std::uint8_t status = 0;
  std::uint16_t count = 0;
  if (!m_link.ReadDoubles(counters.data(), counters.size()) || !m_link.ReadByte(status) || !m_link.ReadU16(count))
    return nullptr;
  // Two bytes a word: a count of 1000 means 2000 bytes.
  const std::size_t bytes = std::size_t(count) * sizeof(std::uint16_t);
  if (count > kMaxLineWords) {
    // No 480-row line is that long; its words are read so that the next
    // frame starts where it should.
    EcuTrace(L"Ligne de %u mots ignoree (plus de %u)\n", count, kMaxLineWords);
    m_link.SkipBytes(bytes);
    return nullptr;
  }
  std::size_t received = 0;
  m_link.ReadBytes(m_words.data(), received, bytes);
  if (received != bytes) return nullptr;
  std::unique_ptr<EcuAcquisitionBlock> block = DecodeLine(m_words.data(), count);
  if (!block) return nullptr;
  block->status = status;
  block->counters = counters;
  return block;
}

void CQV_SensorState::ReadVideoSettings() {
  std::uint8_t status = 0;
  // A nonzero status means no settings follow, and nothing more is read.
  if (!m_link.ReadByte(status) || status != 0) return;
  VideoRecord record{};
  Lut table{};
  std::uint8_t integrationTime = 0;
  std::uint8_t laserPower = 0;
  std::size_t recordBytes = 0;
  std::size_t tableBytes = 0;
  m_link.ReadBytes(record.data(), recordBytes, record.size());
  m_link.ReadBytes(table.data(), tableBytes, table.size());
  if (recordBytes != record.size() || tableBytes != table.size() || !m_link.ReadByte(integrationTime) ||
      !m_link.ReadByte(laserPower))
    return;
  // The members change only when every part has arrived.
  m_videoRecord = record;
  m_lutTable = table;
  m_integrationTime = integrationTime;
  m_laserPower = laserPower;
}

std::uint16_t CQV_SensorState::GetSensorState() const {
  // Every call is traced.
  EcuTrace(L"CQV_Sensor::GetSensorState, on renvoie %u\n", m_sensorState);
  return m_sensorState;
}
