/*
 * Turns the second date stored in a calibration into a checked calendar date and counts whole days
 * from it to today's local date. A stored date that is not a real one gives no age at all.
 */
#include "CalibrationAge.h"

#include "CQV_CalibQD.h"

#include <ctime>

std::optional<std::chrono::year_month_day> CalibrationDate(const CQV_CalibQD& calibration) {
  const int day = calibration.GetSecondDateDay();
  const int month = calibration.GetSecondDateMonth();
  const int year = calibration.GetSecondDateYear();
  // The coarse range test runs before the date is built, so negative values never reach the
  // unsigned casts.
  if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1900) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  // ok() catches days the month lacks, such as day 31 in a 30-day month, which the range test
  // above lets through.
  if (!date.ok()) return std::nullopt;
  return date;
}

std::chrono::year_month_day LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                     std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                     std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

std::optional<long> CalibrationAgeDays(const CQV_CalibQD& calibration) {
  const std::optional<std::chrono::year_month_day> date = CalibrationDate(calibration);
  if (!date) return std::nullopt;
  return static_cast<long>((std::chrono::sys_days(LocalToday()) - std::chrono::sys_days(*date)).count());
}
