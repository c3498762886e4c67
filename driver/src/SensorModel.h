// The scanner models the driver knows, by the model text of their
// calibration: the model flag of the sensor parameters and the width of the
// laser stripe.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct SensorModel {
  std::wstring_view name;
  std::uint8_t modelFlag;  // 1 for "Tavrel RQA" and "Tavrel RQB", 0 for "Tavrel RQC"
  double stripeWidth;      // 20, 40 and 90
};

// The model of that exact text; none for any other text.
std::optional<SensorModel> FindSensorModel(std::wstring_view modelText);
