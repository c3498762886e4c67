// Calibration-target files (".mir") built byte by byte, and a two-camera
// head whose coefficients make a valid target.
#pragma once

#include "CQV_Fusion.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace miretest {

using Bytes = std::vector<std::uint8_t>;

struct MireSpec {
  std::uint16_t version = 3;
  std::uint16_t blockType = 10;
  std::int32_t identifier = 77;
  std::int64_t date = 1600000000;
  std::array<float, 3> parameters = {1.5f, -2.25f, 3.0f};
  std::u16string name = u"Target";
  float fourth = 4.5f;
  std::int32_t kind = 1;
  // T1 ... T6; the file holds them as T4, T5, T6, T1, T2, T3.
  std::array<std::array<std::int32_t, 5>, 6> tables{};
  std::uint8_t count = 8;
  std::array<double, 16> coefficients{};
  double tolerance = 0.125;                       // versions 2 and 3
  std::array<std::vector<std::array<float, 2>>, 10> lines;  // version 3
  // Version 3 grid block: U, V and the cells' gap (weight 1, coordinates 0);
  // written when U is not 0.
  std::uint16_t gridU = 0, gridV = 0;
  double gridGap = 0.25;
};

// The 16 coefficients (8 per camera) of a synthetic two-camera head, all
// different from 0.
std::array<double, 16> HeadCoefficients();
// A spec with distinct values in every field and the head's coefficients.
MireSpec FullSpec(std::uint16_t version = 3);
// FullSpec(3) with a grid block of U x V cells.
MireSpec GridSpec(std::uint16_t U, std::uint16_t V);
Bytes MireFile(const MireSpec& spec);

}  // namespace miretest
