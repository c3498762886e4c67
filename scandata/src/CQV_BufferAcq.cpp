/*
 * Decodes one fixed-size acquisition record: a 6-byte real, three arrays of 6-byte reals (A, M and
 * B), a run of 16-bit words, then a camera byte and a preamble byte. Decode must succeed before
 * the sample and point getters read the members. The points map image samples through the
 * homography A and then through rows 1 to 3 of M.
 */
#include "CQV_BufferAcq.h"

#include <bit>
#include <cstring>

#include "CameraPointBlock.h"
#include "real.h"

namespace {

// Byte offsets in the record: V0 at 0, eight reals of A at 6, sixteen of M at 55, eight of B at
// 151 (6 bytes each), then the 16-bit words from 199, word 0 being the mask read by ReadFlags.
constexpr std::size_t kOffsetA = 6;
constexpr std::size_t kOffsetM = 55;
constexpr std::size_t kOffsetB = 151;
constexpr std::size_t kOffsetMask = 199;
constexpr std::size_t kOffsetCamera = 2249;
constexpr std::size_t kOffsetPreamble = 2250;

void DecodeReals(const std::uint8_t* bytes, double* out, int count) {
  for (int k = 0; k < count; ++k) out[k] = real(bytes + 6 * k).ToDouble();
}

}  // namespace

CQV_BufferAcq::CQV_BufferAcq()
    : m_V0(0), m_A{}, m_M{}, m_B{}, m_lineWords{}, m_camera(0), m_preamble(0) {}

CQV_BufferAcq::~CQV_BufferAcq() = default;

bool CQV_BufferAcq::Decode(std::span<const std::uint8_t> record) {
  // A short record is refused and leaves every member as it was.
  if (record.size() < kRecordSize) return false;
  const std::uint8_t* bytes = record.data();
  DecodeReals(bytes, &m_V0, 1);
  DecodeReals(bytes + kOffsetA, m_A, 8);
  DecodeReals(bytes + kOffsetM, m_M, 16);
  DecodeReals(bytes + kOffsetB, m_B, 8);
  // The mask and the line words are little-endian 16-bit words, as in memory here.
  static_assert(std::endian::native == std::endian::little);
  std::memcpy(m_lineWords, bytes + kOffsetMask, sizeof m_lineWords);
  m_camera = bytes[kOffsetCamera];
  m_preamble = bytes[kOffsetPreamble];
  return true;
}

CQV_BufferAcq::Flags CQV_BufferAcq::ReadFlags(std::span<const std::uint8_t, kRecordSize> record) {
  // The mask is built from its two bytes, low byte first, so this path needs no full decode.
  return {record[kOffsetCamera], record[kOffsetPreamble],
          std::uint16_t(record[kOffsetMask] | (record[kOffsetMask + 1] << 8))};
}

int CQV_BufferAcq::SampleCount() const {
  const std::uint16_t* words = m_lineWords;
  int count = 0;
  // Words from index 1 on, stopping at the first zero or after kLineWordCount; a 0x8000 word is
  // passed over without being counted. Example: 5, 0x8000, 7, 0 counts 2.
  for (int k = 1; k <= kLineWordCount && words[k] != 0; ++k) count += words[k] != 0x8000 ? 1 : 0;
  return count;
}

void CQV_BufferAcq::LineSamples(std::vector<_S_point_lc>& out) const {
  out.clear();
  out.reserve(static_cast<std::size_t>(SampleCount()));
  ForEachSample([&](float l, float c) { out.push_back(_S_point_lc{l, c}); });
}

std::unique_ptr<CQV_ListLC> CQV_BufferAcq::GetLineSamples() const {
  std::vector<_S_point_lc> samples;
  LineSamples(samples);
  // No samples gives null rather than an empty list.
  if (samples.empty()) return nullptr;
  return std::make_unique<CQV_ListLC>(static_cast<int>(samples.size()), samples.data());
}

std::unique_ptr<CQV_ListPoint> CQV_BufferAcq::GetPlanePoints() const {
  auto points = std::make_unique<CameraPointBlock>();
  points->Reserve(static_cast<std::size_t>(SampleCount()));
  const std::uint8_t camera = m_camera;
  ForEachPlanePoint([&](const CQV_Point& point) { points->Add(point, camera); });
  return CameraPointBlock::ToList(std::move(points));
}

CQV_Point CQV_BufferAcq::ImageToPlane(const double a[8], double l, double c) {
  // Column comes before row: with a0 = a4 = 1 and the rest 0, (l = 3, c = 7) maps to (7, 3, 0).
  const double d = a[6] * c + a[7] * l + 1.0;
  return CQV_Point((a[0] * c + a[1] * l + a[2]) / d, (a[3] * c + a[4] * l + a[5]) / d, 0.0);
}

std::unique_ptr<CQV_ListPoint> CQV_BufferAcq::GetSpacePoints() const {
  const double* g = m_M;
  const std::uint8_t camera = m_camera;
  auto points = std::make_unique<CameraPointBlock>();
  points->Reserve(static_cast<std::size_t>(SampleCount()));
  ForEachPlanePoint([&](const CQV_Point& p) {
    const double X = p.x;
    const double Y = p.y;
    // Only rows 1 to 3 of M are used: terms 4 to 6, 8 to 10 and 12 to 14, with the first of each
    // row as its offset.
    points->Add(CQV_Point(g[4] + g[5] * X + g[6] * Y, g[8] + g[9] * X + g[10] * Y, g[12] + g[13] * X + g[14] * Y),
                camera);
  });
  return CameraPointBlock::ToList(std::move(points));
}

CQV_Matrix CQV_BufferAcq::GetMatrix() const {
  const double* g = m_M;
  // GetSpacePoints' coefficients land at 0 to 2, 4 to 6 and 8 to 10, its offsets g4, g8 and g12 at
  // 12 to 14, and row 0 of M (g1, g2, g3, g0) at 3, 7, 11 and 15.
  const double m[16] = {g[5], g[9], g[13], g[1], g[6], g[10], g[14], g[2],
                        g[7], g[11], g[15], g[3], g[4], g[8], g[12], g[0]};
  return CQV_Matrix(m);
}

std::array<double, 8> CQV_BufferAcq::GetHomography() const {
  std::array<double, 8> homography;
  for (int k = 0; k < 8; ++k) homography[k] = m_A[k];
  return homography;
}
