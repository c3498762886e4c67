#include "FrequencyTable.h"

namespace {

constexpr std::array<std::uint8_t, 9> kDividers = {8, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<std::u16string_view, kFrequencyCount> kTitles = {u"60", u"45", u"30", u"20",
                                                                     u"15", u"10", u"5",  u"2"};
constexpr std::array<int, kFrequencyCount> kHertz = {60, 45, 30, 20, 15, 10, 5, 2};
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
  const double shortestPeriodMs = *exposure * 1000.0 + kReadoutMarginMs;
  for (int i = 0; i < kFrequencyCount; ++i) {
    if (1000.0 / kHertz[static_cast<std::size_t>(i)] >= shortestPeriodMs) allowed.push_back(i);
  }
  return allowed;
}
