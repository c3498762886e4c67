// The axis-driver part of the unit connection: the axis parameters of the
// machine-driver program on the unit (8 slots, sent as a 416-byte block),
// the axis-type table, and what the DRIVER_ replies and the counter read
// bring back (positions, data groups, counter values, names and flags).
#pragma once

#include "CounterMachineRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class CQV_EcuLink;

class CQV_EcuMachine {
 public:
  static constexpr int kSlotCount = 8;
  static constexpr std::size_t kSlotRecordSize = 52;
  static constexpr std::size_t kParameterBlockSize = kSlotCount * kSlotRecordSize;  // 416
  // The unit's type code of an unused counter input.
  static constexpr std::uint8_t kNoAxisType = 7;

  struct AxisSlot {
    char letter = ' ';
    std::uint8_t counterMode = 0;
    std::uint8_t typeCode = kNoAxisType;
    double counterFactor = 1.0;
    std::int32_t inUse = 0;
    double driverFactor = 1.0;
    double zero = 0.0;  // sent as it stands; always 0 in practice
    double parameter6 = 0.0;
    double parameter4 = 0.05;
    double parameter5 = 0.01;
  };

  explicit CQV_EcuMachine(CQV_EcuLink& link);

  // The unit's axis type code of a control-unit counter input (plug 0 to 6);
  // a plug outside the table counts as none (7).
  static std::uint8_t AxisTypeCode(std::uint8_t plugNumber);

  // Takes the 8 slots from the counter-machine record: slot in use, driver
  // factor, counter mode, letter, zero double, plug number (through the
  // axis-type table), counter factor and driver parameters 6, 4 and 5.
  void SetParameters(const CounterMachineRecord& record);
  // The payload of DRIVER_INITPARAMS: per slot, slot 0 first, the low byte of
  // the in-use value, the driver factor, counter mode, letter, zero double,
  // type code, counter factor and driver parameters 6, 4 and 5 (little-endian).
  std::array<std::uint8_t, kParameterBlockSize> ParameterBlock() const;
  const AxisSlot& Slot(int index) const { return m_slots.at(static_cast<std::size_t>(index)); }

  // Reply readers (the payload after the reply code).
  void ReadDetectDriver();  // 113
  void ReadIdentify();      // 114
  void ReadStatus();        // 118, 119, 120, 123
  void ReadPositions();     // 121
  void ReadPresetReply();   // 125
  void ReadModesReply();    // 126
  void ReadGetData();       // 127
  void ReadCounters();      // C_QCNT2MM sub-code 4
  void ReadPresetDone();    // C_QCNT2MM sub-code 22

  bool GetReplyFlag() const { return m_replyFlag; }
  bool GetSecondFlag() const { return m_secondFlag; }
  std::uint8_t GetStatus() const { return m_status; }
  const std::string& GetDriverName() const { return m_driverName; }
  const std::array<double, kSlotCount>& GetPositions() const { return m_positions; }
  // The DRIVER_GETDATA groups; the first also holds the six counter values
  // of the last counter read.
  const std::array<double, kSlotCount>& GetDataGroup(int group) const {
    return m_dataGroups.at(static_cast<std::size_t>(group));
  }
  bool GetPresetDone() const { return m_presetDone; }
  bool GetDataFlag() const { return m_dataFlag; }
  const std::array<std::uint8_t, 2>& GetDataBytes() const { return m_dataBytes; }

 private:
  // A length byte and that many bytes of text.
  bool ReadName(std::string& name);

  CQV_EcuLink& m_link;
  bool m_replyFlag = false;
  bool m_secondFlag = false;
  std::uint8_t m_status = 0;
  std::string m_driverName;
  std::array<double, kSlotCount> m_positions{};
  std::array<std::array<double, kSlotCount>, 4> m_dataGroups{};
  bool m_presetDone = false;
  std::array<AxisSlot, kSlotCount> m_slots{};
  bool m_dataFlag = false;
  std::array<std::uint8_t, 2> m_dataBytes{};
};
