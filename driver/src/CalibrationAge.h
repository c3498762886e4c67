// The age of a scanner calibration: whole calendar days from its calibration
// date (the second date of the file) to today's local date.
#pragma once

#include <chrono>
#include <optional>

class CQV_CalibQD;

// The calibration date, when the calibration carries a real one: a day 1..31,
// a month 1..12, a year from 1900, and a day that the month has.
std::optional<std::chrono::year_month_day> CalibrationDate(const CQV_CalibQD& calibration);

// Today's date on the local clock.
std::chrono::year_month_day LocalToday();

// Days from the calibration date to today (negative for a date to come);
// none without a real date.
std::optional<long> CalibrationAgeDays(const CQV_CalibQD& calibration);
