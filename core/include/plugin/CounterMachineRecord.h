// The counter-machine record: the per-axis parameters of a counter machine
// that the core hands by address to the scanner driver (COUNTER_INITIALISE,
// CN_INITIALISE), which reads it in place. Its layout is fixed: little-endian,
// every array has 8 entries indexed by axis slot (0 X, 1 Y, 2 Z, 3 A, 4 B,
// 5 C; entries 6 and 7 keep their defaults).
#pragma once

#include <cstddef>
#include <cstdint>

struct CounterMachineRecord {
  static constexpr int kSlots = 8;
  static constexpr std::size_t kDriverPathBytes = 255;
  static constexpr std::size_t kSecondDriverPathBytes = 260;

  std::uint8_t counterMode[kSlots];       //   0: 1 when machine flag 2 is set, else 2; default 0
  char letter[kSlots];                    //   8: 'X' ... 'C'; default ' '
  double counterFactor[kSlots];           //  16: negated when its sign flag is false; default 1.0
  std::uint8_t plugNumber[kSlots];        //  80: counter input (low byte); default 0
  std::int32_t inUse[kSlots];             //  88: 1 for a slot with an axis; default 0
  double driverFactor[kSlots];            // 120: negated when its sign flag is true; default 1.0
  double zero[kSlots];                    // 184: always 0
  double driverParameter6[kSlots];        // 248: default 0
  double driverParameter4[kSlots];        // 312: default 0.03 (single precision widened)
  double driverParameter5[kSlots];        // 376: default 0
  double axisSpeed[kSlots];               // 440: default 0
  std::uint8_t unused504[128];            // 504: not written
  char driverPath[kDriverPathBytes];      // 632: Windows-1252, zero-terminated
  std::uint8_t unused887[49];             // 887: not written
  char secondDriverPath[kSecondDriverPathBytes];  // 936: Windows-1252, zero-terminated

  // Sets the eight slots to their defaults (the paths and unused bytes are
  // left as they are).
  void ResetSlots();
};

static_assert(offsetof(CounterMachineRecord, letter) == 8);
static_assert(offsetof(CounterMachineRecord, counterFactor) == 16);
static_assert(offsetof(CounterMachineRecord, plugNumber) == 80);
static_assert(offsetof(CounterMachineRecord, inUse) == 88);
static_assert(offsetof(CounterMachineRecord, driverFactor) == 120);
static_assert(offsetof(CounterMachineRecord, zero) == 184);
static_assert(offsetof(CounterMachineRecord, driverParameter6) == 248);
static_assert(offsetof(CounterMachineRecord, driverParameter4) == 312);
static_assert(offsetof(CounterMachineRecord, driverParameter5) == 376);
static_assert(offsetof(CounterMachineRecord, axisSpeed) == 440);
static_assert(offsetof(CounterMachineRecord, driverPath) == 632);
static_assert(offsetof(CounterMachineRecord, secondDriverPath) == 936);
