// The smoothing settings that a scan file hands to its stripes (20 bytes in
// memory, part of no file). Filled from the settings record by the
// positioning and scan commands.
#pragma once

#include <cstdint>

struct _S_drawing_parameters {
  std::uint16_t mode = 11;
  std::uint8_t SmoothCamera = 0;
  std::uint8_t SmoothExtract = 2;
  float SmoothStep = 0.1f;
  std::uint8_t SmoothNeighbour = 1;
  std::uint8_t SmoothDegree = 2;
  std::int32_t firstValue = 0;
  std::int32_t secondValue = -1;

  bool operator==(const _S_drawing_parameters&) const = default;

  // Mode 11, first value 0, second value -1; the smoothing fields stay.
  void Reset() {
    mode = 11;
    firstValue = 0;
    secondValue = -1;
  }
};
static_assert(sizeof(_S_drawing_parameters) == 20);
