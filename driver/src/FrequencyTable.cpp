/*
 * Maps the scanner's frequency and integration-time codes to dividers, titles, exposure times and
 * rates, and filters the rates an exposure leaves room for. Title index i and kQvFrequencyHz[i]
 * describe the same rate.
 */
#include "FrequencyTable.h"

#include "ScannerDriver.h"

namespace {

// Nine entries for codes 0 to 8: code 0 and code 8 share the divider 8.
constexpr std::array<std::uint8_t, 9> kDividers = {8, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<std::u16string_view, kFrequencyCount> kTitles = {u"60", u"45", u"30", u"20",
                                                                     u"15", u"10", u"5",  u"2"};
// Checks only that the two tables have the same length; it does not check that their orders match.
static_assert(kFrequencyCount == kQvFrequencyCount, "one title per frequency code");

// Every title fits its caller's buffer with its terminating zero.
constexpr bool TitlesFitTheirBuffers() {
  // sizeof gives the buffer in char16_t units; the +1 counts the terminating zero.
  for (std::u16string_view title : kTitles)
    if (title.size() + 1 > sizeof(QV_FREQUENCY_TITLE) / sizeof(char16_t)) return false;
  return true;
}
static_assert(TitlesFitTheirBuffers(), "a frequency title is longer than its buffer");
// Index i gives 1/kIntegrationDivisors[i] seconds, so index 2 gives 1/250 = 0.004 s.
constexpr std::array<double, 8> kIntegrationDivisors = {60, 125, 250, 500, 1000, 2000, 4000, 8000};
// Time the sensor needs besides the exposure, in milliseconds.
constexpr double kReadoutMarginMs = 17.0;

}  // namespace

std::optional<std::uint8_t> FrequencyDivider(int code) {
  if (code < 0 || code >= static_cast<int>(kDividers.size())) return std::nullopt;
  return kDividers[static_cast<std::size_t>(code)];
}

const std::array<std::u16string_view, kFrequencyCount>& FrequencyTitles() { return kTitles; }

std::optional<double> IntegrationTimeSeconds(int index) {
  if (index < 0 || index >= static_cast<int>(kIntegrationDivisors.size())) return std::nullopt;
  return 1.0 / kIntegrationDivisors[static_cast<std::size_t>(index)];
}

std::vector<int> AuthorizedFrequencies(int integrationIndex) {
  std::vector<int> allowed;
  const std::optional<double> exposure = IntegrationTimeSeconds(integrationIndex);
  if (!exposure) return allowed;
  // Index 0 gives 16.67 + 17 = 33.67 ms, so a 30 Hz rate (33.33 ms) is refused and a 20 Hz rate
  // (50 ms) is kept.
  const double shortestPeriodMs = *exposure * 1000.0 + kReadoutMarginMs;
  for (int i = 0; i < kFrequencyCount; ++i) {
    if (1000.0 / kQvFrequencyHz[i] >= shortestPeriodMs) allowed.push_back(i);
  }
  return allowed;
}

double FrequencyHertz(int code) {
  // Unlike FrequencyDivider, code 0 is refused here; codes 1 to 8 read index code − 1.
  if (code < 1 || code > kQvFrequencyCount) return 0.0;
  return kQvFrequencyHz[code - 1];
}
