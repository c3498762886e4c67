/*
 * Holds the axis slot settings and the latest replies of the machine-driver program, read from the
 * link. SetParameters copies a CounterMachineRecord into the slots, and ParameterBlock packs them
 * into the fixed block that command 112 sends. Each Read* method decodes one reply body. Most read
 * into locals and store them only when every field has arrived, so a short reply keeps the earlier
 * values. ReadGetData instead writes each field as it is read.
 */
#include "CQV_EcuMachine.h"

#include "Archive.h"
#include "CQV_EcuLink.h"

#include <algorithm>

namespace {

// Index: the control-unit counter input (plug number).
constexpr std::array<std::uint8_t, 7> kAxisTypes = {7, 0, 1, 2, 3, 4, 5};

}  // namespace

CQV_EcuMachine::CQV_EcuMachine(CQV_EcuLink& link) : m_link(link) {}

std::uint8_t CQV_EcuMachine::AxisTypeCode(std::uint8_t plugNumber) {
  return plugNumber < kAxisTypes.size() ? kAxisTypes[plugNumber] : kNoAxisType;
}

void CQV_EcuMachine::SetParameters(const CounterMachineRecord& record) {
  for (std::size_t i = 0; i < m_slots.size(); ++i) {
    AxisSlot& slot = m_slots[i];
    // Fields are copied index by index for every slot, so each record array has at least
    // m_slots.size() entries.
    slot.inUse = record.inUse[i];
    slot.driverFactor = record.driverFactor[i];
    slot.counterMode = record.counterMode[i];
    slot.letter = record.letter[i];
    slot.zero = record.zero[i];
    slot.typeCode = AxisTypeCode(record.plugNumber[i]);
    slot.counterFactor = record.counterFactor[i];
    slot.parameter6 = record.driverParameter6[i];
    slot.parameter4 = record.driverParameter4[i];
    slot.parameter5 = record.driverParameter5[i];
  }
}

std::array<std::uint8_t, CQV_EcuMachine::kParameterBlockSize> CQV_EcuMachine::ParameterBlock() const {
  platform::Archive block;
  // inUse is cut to its low byte and letter is sent as one byte. Every other field is written at
  // the width of its own type.
  for (const AxisSlot& slot : m_slots)
    block << static_cast<std::uint8_t>(slot.inUse & 0xFF) << slot.driverFactor << slot.counterMode
          << static_cast<std::uint8_t>(slot.letter) << slot.zero << slot.typeCode << slot.counterFactor
          << slot.parameter6 << slot.parameter4 << slot.parameter5;
  // Bytes past the packed data stay zero.
  std::array<std::uint8_t, kParameterBlockSize> bytes{};
  std::copy(block.Bytes().begin(), block.Bytes().end(), bytes.begin());
  return bytes;
}

// A length byte, then that many bytes. A length of 0 gives an empty name.
bool CQV_EcuMachine::ReadName(std::string& name) {
  std::uint8_t length = 0;
  if (!m_link.ReadByte(length)) return false;
  std::string text(length, '\0');
  std::size_t received = 0;
  m_link.ReadBytes(text.data(), received, length);
  if (received != length) return false;
  // The name ends at its first zero, if any.
  name = text.c_str();
  return true;
}

void CQV_EcuMachine::ReadDetectDriver() {
  bool flag = false;
  bool second = false;
  std::string name;
  std::uint8_t status = 0;
  // Members change only when all four fields have been read.
  if (!m_link.ReadBool(flag) || !m_link.ReadBool(second) || !ReadName(name) || !m_link.ReadByte(status)) return;
  m_replyFlag = flag;
  m_secondFlag = second;
  m_driverName = name;
  m_status = status;
}

void CQV_EcuMachine::ReadIdentify() {
  bool flag = false;
  std::string name;
  if (!m_link.ReadBool(flag) || !ReadName(name)) return;
  m_replyFlag = flag;
  m_driverName = name;
}

void CQV_EcuMachine::ReadStatus() { m_link.ReadByte(m_status); }

void CQV_EcuMachine::ReadPositions() {
  std::array<double, kSlotCount> positions{};
  // Positions are kept only when all kSlotCount doubles arrived.
  if (m_link.ReadDoubles(positions.data(), positions.size())) m_positions = positions;
}

void CQV_EcuMachine::ReadPresetReply() {
  // The byte is read only to keep the stream in step.
  std::uint8_t dropped = 0;
  m_link.ReadByte(dropped);
}

void CQV_EcuMachine::ReadModesReply() {
  std::uint8_t dropped = 0;
  if (m_link.ReadByte(m_status)) m_link.ReadByte(dropped);
}

// Subcode 0 holds, for each slot, one double per data group, then letter, counter mode and type
// code, and after all slots two bytes and a flag. Subcode 1 holds the counter factors and subcode
// 2 the type codes. Any other subcode reads nothing more. A read error partway leaves a partial
// update.
void CQV_EcuMachine::ReadGetData() {
  std::uint8_t subCode = 0;
  if (!m_link.ReadByte(subCode)) return;
  if (subCode == 0) {
    for (int i = 0; i < kSlotCount && !m_link.HasError(); ++i) {
      const auto s = static_cast<std::size_t>(i);
      for (auto& group : m_dataGroups) m_link.ReadDouble(group[s]);
      std::uint8_t letter = 0;
      if (m_link.ReadByte(letter)) m_slots[s].letter = static_cast<char>(letter);
      m_link.ReadByte(m_slots[s].counterMode);
      m_link.ReadByte(m_slots[s].typeCode);
    }
    m_link.ReadByte(m_dataBytes[0]);
    m_link.ReadByte(m_dataBytes[1]);
    m_link.ReadBool(m_dataFlag);
  } else if (subCode == 1) {
    for (AxisSlot& slot : m_slots) m_link.ReadDouble(slot.counterFactor);
  } else if (subCode == 2) {
    for (AxisSlot& slot : m_slots) m_link.ReadByte(slot.typeCode);
  }
}

void CQV_EcuMachine::ReadCounters() {
  std::array<double, 6> counters{};
  // The six counters fill the first six entries of data group 0.
  if (m_link.ReadDoubles(counters.data(), counters.size()))
    std::copy(counters.begin(), counters.end(), m_dataGroups[0].begin());
}

void CQV_EcuMachine::ReadPresetDone() { m_link.ReadBool(m_presetDone); }
