// The intensity look-up table: the base table of "Lut.txt" and its
// thresholded form sent to the unit.
#include "CQV_SensorState.h"

#include "EcuTrace.h"
#include "Files.h"
#include "Text.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace {

constexpr std::uint64_t kMaxLutFileBytes = 1u << 20;

CQV_SensorState::Lut& Base() {
  static CQV_SensorState::Lut base = [] {
    CQV_SensorState::Lut identity{};
    std::iota(identity.begin(), identity.end(), 0);
    return identity;
  }();
  return base;
}

void TraceTable(const CQV_SensorState::Lut& table) {
  for (unsigned i = 0; i < table.size(); i += 4)
    EcuTrace(L"LUT[%d] = %u      LUT[%d] = %u      LUT[%d] = %u      LUT[%d] = %u\n", i, table[i], i + 1,
             table[i + 1], i + 2, table[i + 2], i + 3, table[i + 3]);
}

}  // namespace

void CQV_SensorState::LoadBaseLut(const std::filesystem::path& folder) {
  Lut& base = Base();
  std::iota(base.begin(), base.end(), 0);
  const std::optional<std::string> path = platform::ResolveNoCase(folder.string(), "Lut.txt");
  std::vector<std::uint8_t> bytes;
  if (!path || !platform::ReadWholeFile(*path, bytes, kMaxLutFileBytes)) {
    EcuTrace(L"QVTDV - Erreur : impossible d'ouvrir Lut.txt, utilisation de la LUT habituelle\n");
  } else {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (std::size_t i = 0; i < base.size() && !text.empty(); ++i) {
      const std::size_t end = std::min(text.find('\n'), text.size());
      std::int64_t value = 0;
      if (platform::ScanInt64(text.substr(0, end), value).matched) base[i] = static_cast<std::uint8_t>(value & 0xFF);
      text.remove_prefix(std::min(end + 1, text.size()));
    }
  }
  TraceTable(base);
}

const CQV_SensorState::Lut& CQV_SensorState::BaseLut() { return Base(); }

void CQV_SensorState::BuildLutTable(std::uint8_t threshold) {
  const Lut& base = Base();
  const int floor = base[threshold];
  for (int i = 0; i < static_cast<int>(m_lutTable.size()); ++i) {
    const bool cut = i < threshold || base[i] < floor;
    m_lutTable[i] = cut ? 0 : static_cast<std::uint8_t>(std::min(base[i] - floor + 1, 255));
  }
}

std::uint8_t CQV_SensorState::GetLutThreshold() const {
  const auto first = std::find_if(m_lutTable.begin(), m_lutTable.end(), [](std::uint8_t v) { return v != 0; });
  return first == m_lutTable.end() ? 0 : static_cast<std::uint8_t>(first - m_lutTable.begin());
}
