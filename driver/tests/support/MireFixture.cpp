/*
 * Writes .mir images field by field from a MireSpec, each value in host byte order. The version
 * decides how far a file goes: version 1 ends after the coefficients, version 2 adds the
 * tolerance, and version 3 adds the point lists and, when gridU is not 0, a grid block.
 */
#include "MireFixture.h"

#include "SyntheticTwoCamera.h"

#include <cstring>

namespace miretest {

namespace {

template <typename T>
void Put(Bytes& out, T value) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof raw);
  out.insert(out.end(), raw, raw + sizeof raw);
}

// The class library's marked UTF-16 string (lengths below 255).
void PutString(Bytes& out, const std::u16string& text) {
  // Three fixed bytes come first, then the length in UTF-16 units cast to a single byte.
  out.insert(out.end(), {0xFF, 0xFE, 0xFF, static_cast<std::uint8_t>(text.size())});
  for (char16_t unit : text) Put<std::uint16_t>(out, unit);
}

}  // namespace

std::array<double, 16> HeadCoefficients() {
  const std::vector<double> head = synthetic::TwoCameraRig(synthetic::TwoCameraOptions{}).Coefficients(8);
  std::array<double, 16> coefficients{};
  // A coefficient of 0 is replaced by 1e-12, so that none of them is 0.
  for (std::size_t k = 0; k < coefficients.size(); ++k) coefficients[k] = head[k] != 0.0 ? head[k] : 1e-12;
  return coefficients;
}

MireSpec FullSpec(std::uint16_t version) {
  MireSpec spec;
  spec.version = version;
  for (int t = 0; t < 6; ++t)
    for (int k = 0; k < 5; ++k) spec.tables[t][k] = 100 * (t + 1) + k;
  spec.coefficients = HeadCoefficients();
  for (int list = 0; list < 10; ++list)
    for (int p = 0; p < list % 3; ++p) spec.lines[list].push_back({10.0f * list + p, 200.0f + p});
  return spec;
}

MireSpec GridSpec(std::uint16_t U, std::uint16_t V) {
  MireSpec spec = FullSpec(3);
  spec.gridU = U;
  spec.gridV = V;
  return spec;
}

Bytes MireFile(const MireSpec& spec) {
  Bytes out(reinterpret_cast<const std::uint8_t*>("MIRE____________"),
            reinterpret_cast<const std::uint8_t*>("MIRE____________") + 16);
  out.push_back(0);
  Put(out, spec.version);
  Put(out, spec.blockType);
  // For FullSpec: 6 name units + 289, plus 10 for each group, plus 16 for each point over 4 and 5
  // points, gives 459.
  std::uint32_t blockSize = static_cast<std::uint32_t>(spec.name.size()) + 289;
  for (int group = 0; group < 2; ++group) {
    blockSize += 10;
    for (int k = 0; k < 5; ++k) blockSize += 16 * static_cast<std::uint32_t>(spec.lines[5 * group + k].size());
  }
  Put(out, blockSize);
  Put(out, spec.identifier);
  Put(out, spec.date);
  for (float p : spec.parameters) Put(out, p);
  PutString(out, spec.name);
  Put(out, spec.fourth);
  Put(out, spec.kind);
  for (int t : {3, 4, 5, 0, 1, 2})
    for (std::int32_t v : spec.tables[t]) Put(out, v);
  out.push_back(spec.count);
  for (double c : spec.coefficients) Put(out, c);
  if (spec.version >= 2) Put(out, spec.tolerance);
  if (spec.version < 3) return out;
  for (const auto& list : spec.lines) {
    Put<std::uint16_t>(out, static_cast<std::uint16_t>(list.size()));
    for (const auto& point : list) {
      Put(out, point[0]);
      Put(out, point[1]);
    }
  }
  if (spec.gridU == 0) return out;
  // The product is taken in 32 bits. A 3 x 2 grid gives 6 cells and a length of 196: 32 bytes
  // (four doubles) per cell and 4 for U and V.
  const std::uint32_t cells = std::uint32_t{spec.gridU} * spec.gridV;
  Put<std::uint16_t>(out, CQV_Fusion::kGridBlockType);
  Put<std::uint32_t>(out, 32 * cells + 4);
  Put(out, spec.gridU);
  Put(out, spec.gridV);
  for (std::uint32_t k = 0; k < cells; ++k) {
    Put(out, spec.gridGap);
    Put(out, 1.0);
    Put(out, 0.0);
    Put(out, 0.0);
  }
  return out;
}

}  // namespace miretest
