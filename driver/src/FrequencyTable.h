// The acquisition frequencies of the scanner: the divider of each frequency
// code, the titles offered to the user, and the titles that the integration
// time allows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

inline constexpr int kFrequencyCount = 8;

// The divider of a frequency code: code 0 gives 8, codes 1 to 8 give
// themselves; none for any other code.
std::optional<std::uint8_t> FrequencyDivider(int code);

// The line rate of a frequency code 1 to 8 in Hz (the rate its title names,
// see ScannerDriver.h); 0 for any other code.
double FrequencyHertz(int code);

// The titles "60", "45", "30", "20", "15", "10", "5", "2", in this order.
const std::array<std::u16string_view, kFrequencyCount>& FrequencyTitles();

// The integration time of an index 0 to 7 in seconds (1/60 ... 1/8000); none
// for another index.
std::optional<double> IntegrationTimeSeconds(int index);

// Indices (into FrequencyTitles) of the titles that an integration time index
// allows, in table order. A title f is allowed when its period 1000 / f ms is
// at least the exposure t x 1000 plus a margin of 17 ms. An index outside the
// table allows nothing.
std::vector<int> AuthorizedFrequencies(int integrationIndex);
