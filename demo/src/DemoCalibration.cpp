#include "DemoCalibration.h"

#include <chrono>
#include <cstring>
#include <initializer_list>

namespace {

constexpr std::int32_t kModelRqa = 3;
constexpr std::int32_t kRows = 481;     // rows 0 to 480
constexpr std::int32_t kColumns = 641;  // columns 0 to 640

// The terms of the quadrilateral: X = (kX0 + kXPerRow l) / w,
// Y = (kY0 + kYPerColumn c) / w, w = 1 + kWPerColumn c.
constexpr double kX0 = -40.0;
constexpr double kXPerRow = 0.167;
constexpr double kY0 = 70.0;
constexpr double kYPerColumn = 0.15;
constexpr double kWPerColumn = 0.0003;

void PutInt(std::vector<std::uint8_t>& out, std::int32_t value) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * k)));
}

void PutDoubles(std::vector<std::uint8_t>& out, std::initializer_list<double> values) {
  for (double value : values) {
    std::uint8_t raw[8];
    std::memcpy(raw, &value, sizeof raw);
    out.insert(out.end(), raw, raw + sizeof raw);
  }
}

// A calibration date: day, month (one byte each) and year.
void PutDate(std::vector<std::uint8_t>& out, std::uint8_t day, std::uint8_t month, std::int32_t year) {
  out.push_back(day);
  out.push_back(month);
  PutInt(out, year);
}

}  // namespace

std::vector<std::uint8_t> DemoCalibrationFile() {
  std::vector<std::uint8_t> file = {'C', 'A', 'L', '4'};
  for (std::int32_t value : {kModelRqa, 4711, 0, kRows - 1, 0, kColumns - 1, 1}) PutInt(file, value);
  file.insert(file.end(), static_cast<std::size_t>(kRows) * kColumns, std::uint8_t{1});  // every pixel: quad 1
  // The eight coefficients of the quadrilateral, in the file's order.
  PutDoubles(file, {kX0, kXPerRow, 0.0, kY0, 0.0, kYPerColumn, 0.0, kWPerColumn});
  // Calibrated today: the driver finds no reason to warn about its age.
  const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
  for (int date = 0; date < 2; ++date)
    PutDate(file, static_cast<std::uint8_t>(unsigned(today.day())), static_cast<std::uint8_t>(unsigned(today.month())),
            int(today.year()));
  PutDoubles(file, {0.0, 0.0, 0.0, 0.0});  // no height terms
  PutInt(file, 0);                         // no dead pixel
  return file;
}

CQV_Point DemoCameraPoint(double l, double c) {
  const bool inField = l >= 0.0 && l < kRows && c >= -0.5 && c < kColumns - 0.5;
  if (!inField) return CQV_Point();
  const double w = 1.0 + kWPerColumn * c;
  return CQV_Point((kX0 + kXPerRow * l) / w, (kY0 + kYPerColumn * c) / w, 0.0);
}
