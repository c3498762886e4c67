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

// Larger Lut.txt files are not read.
constexpr std::uint64_t kMaxLutFileBytes = 1u << 20;

// One table for all instances, starting as the identity. Each LoadBaseLut overwrites it.
CQV_SensorState::Lut& Base() {
  static CQV_SensorState::Lut base = [] {
    CQV_SensorState::Lut identity{};
    std::iota(identity.begin(), identity.end(), 0);
    return identity;
  }();
  return base;
}

// Four entries a line, "LUT[%d] = %u" six blanks apart, in one trace.
void TraceTable(const CQV_SensorState::Lut& table) {
  // About 20 characters an entry.
  std::wstring text;
  text.reserve(table.size() * 20);
  for (std::size_t i = 0; i < table.size(); ++i) {
    text += L"LUT[";
    text += platform::FormatIntW(static_cast<std::int64_t>(i));
    text += L"] = ";
    text += platform::FormatIntW(table[i]);
    text += i % 4 == 3 ? L"\n" : L"      ";
  }
  EcuTraceText(text);
}

}  // namespace

// Line i sets entry i, and lines past the table's size are ignored. A rejected line keeps the
// identity value i and is traced. Returns whether any line was accepted.
bool CQV_SensorState::ParseLut(std::string_view text, Lut& table) {
  std::iota(table.begin(), table.end(), 0);
  bool any = false;
  for (std::size_t i = 0; i < table.size() && !text.empty(); ++i) {
    // A last line with no newline runs to the end of the text.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::int64_t value = 0;
    if (platform::ParseInt(text.substr(0, end), value) && value >= 0 && value <= 255) {
      table[i] = static_cast<std::uint8_t>(value);
      any = true;
    } else {
      EcuTrace(L"QVTDV - Erreur : ligne %d de Lut.txt refusée (nombre de 0 à 255 attendu), LUT[%d] = %d\n",
               static_cast<int>(i + 1), static_cast<int>(i), static_cast<int>(i));
    }
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return any;
}

void CQV_SensorState::LoadBaseLut(const std::filesystem::path& folder) {
  Lut& base = Base();
  const std::optional<std::string> path = platform::ResolveNoCase(folder.string(), "Lut.txt");
  std::vector<std::uint8_t> bytes;
  // A missing or unreadable file gives the identity table. A file with no valid line has already
  // been reset to identity by ParseLut.
  if (!path || !platform::ReadWholeFile(*path, bytes, kMaxLutFileBytes)) {
    std::iota(base.begin(), base.end(), 0);
    EcuTrace(L"QVTDV - Erreur : impossible d'ouvrir Lut.txt, utilisation de la LUT habituelle\n");
  } else if (!ParseLut(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), base)) {
    EcuTrace(L"QVTDV - Erreur : aucune valeur lisible dans Lut.txt, utilisation de la LUT habituelle\n");
  }
  TraceTable(base);
}

const CQV_SensorState::Lut& CQV_SensorState::BaseLut() { return Base(); }

// floor is the base value at threshold. Entries below threshold, or with a base value below floor,
// become 0. The others become base - floor + 1, capped at 255. With an identity base and threshold
// 50: entry 49 gives 0, 50 gives 1 and 60 gives 11.
void CQV_SensorState::BuildLutTable(std::uint8_t threshold) {
  const Lut& base = Base();
  const int floor = base[threshold];
  for (int i = 0; i < static_cast<int>(m_lutTable.size()); ++i) {
    const bool cut = i < threshold || base[i] < floor;
    m_lutTable[i] = cut ? 0 : static_cast<std::uint8_t>(std::min(base[i] - floor + 1, 255));
  }
}

std::uint8_t CQV_SensorState::GetLutThreshold() const {
  // The first nonzero entry is threshold itself, since it maps to 1, so this returns a threshold
  // set by BuildLutTable. An all-zero table gives 0.
  const auto first = std::find_if(m_lutTable.begin(), m_lutTable.end(), [](std::uint8_t v) { return v != 0; });
  return first == m_lutTable.end() ? 0 : static_cast<std::uint8_t>(first - m_lutTable.begin());
}
