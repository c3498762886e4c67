/*
 * Renders one laser line per image row. The constructor samples the image-to-plane model once at
 * every pixel. Render places those samples with the pose and evaluates the scene's signed distance
 * along each row. It picks the sign change nearest the origin and refines it by bisecting on the
 * model, which gives a sub-pixel column for the row. EncodeLineWords then packs the columns into
 * one word per row, followed by three trailer words.
 */
#include "LineRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ecusim {
namespace {

constexpr int kBisections = 14;  // a one-pixel bracket narrowed below 1/10000 pixel
constexpr int kRowsBetweenChecks = 8;  // of whether to give the line up

// The origin stands for a point outside the model's field, as Bisect also assumes.
bool IsOrigin(const _S_point& p) { return p.x == 0.0 && p.y == 0.0 && p.z == 0.0; }

// pose * (p, 1), with the matrix in column-major order.
_S_point Place(const CQV_Matrix& pose, const _S_point& p) {
  const double* m = pose.GetElements();
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
          m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

double NormSquared(const _S_point& p) { return p.x * p.x + p.y * p.y + p.z * p.z; }

}  // namespace

LineRenderer::LineRenderer(ImageToPlane model)
    : m_model(std::move(model)),
      m_samples(kImagePixels),
      m_valid(kImagePixels, 0) {
  for (int r = 0; r < kImageRows; ++r) {
    for (int c = 0; c < kImageColumns; ++c) {
      // The model counts rows from 1 and columns from 0.
      const CQV_Point p = m_model(r + 1, c);
      const std::size_t i = std::size_t(r) * kImageColumns + c;
      m_samples[i] = {p.x, p.y, p.z};
      // An invalid sample gets a NaN distance in Render, so no crossing ever uses it.
      m_valid[i] = !IsOrigin(p) && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    }
  }
}

double LineRenderer::Bisect(const Scene& scene, const CQV_Matrix& pose, int row, double c0,
                            double c1, double f0) const {
  for (int i = 0; i < kBisections; ++i) {
    const double mid = 0.5 * (c0 + c1);
    const CQV_Point p = m_model(row, mid);
    if (IsOrigin(p)) break;  // the model leaves its field inside the bracket
    const double f = scene.SignedDistance(Place(pose, p));
    // c0 stays on f0's side of zero, so the crossing stays inside [c0, c1]. Fourteen halvings of
    // one pixel leave a bracket of 1/16384 pixel.
    if ((f > 0.0) == (f0 > 0.0)) {
      c0 = mid;
      f0 = f;
    } else {
      c1 = mid;
    }
  }
  return 0.5 * (c0 + c1);
}

SpotColumns LineRenderer::Render(const Scene& scene, const CQV_Matrix& pose) const {
  // This overload never gives up, so the optional always holds a value.
  return *Render(scene, pose, [] { return false; });
}

std::optional<SpotColumns> LineRenderer::Render(const Scene& scene, const CQV_Matrix& pose,
                                                const std::function<bool()>& giveUp) const {
  SpotColumns spots;
  spots.fill(kNoSpot);
  std::vector<double> f(kImageColumns);
  for (int r = 0; r < kImageRows; ++r) {
    // giveUp is asked on rows 0, 8, 16 and so on, so giving up costs at most eight rows of work.
    if (r % kRowsBetweenChecks == 0 && giveUp()) return std::nullopt;
    const std::size_t base = std::size_t(r) * kImageColumns;
    for (int c = 0; c < kImageColumns; ++c)
      f[c] = m_valid[base + c] ? scene.SignedDistance(Place(pose, m_samples[base + c]))
                               : std::numeric_limits<double>::quiet_NaN();
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int c = 0; c + 1 < kImageColumns; ++c) {
      // A crossing is a pair of valid neighbours on different sides of zero; a distance of exactly
      // 0 counts as the non-positive side.
      if (std::isnan(f[c]) || std::isnan(f[c + 1]) || (f[c] > 0.0) == (f[c + 1] > 0.0)) continue;
      // Among several crossings on a row, the one whose nearer sample lies closest to the model's
      // origin, before the pose is applied, wins.
      const double d = std::min(NormSquared(m_samples[base + c]), NormSquared(m_samples[base + c + 1]));
      if (d < bestDistance) {
        bestDistance = d;
        best = c;
      }
    }
    if (best < 0) continue;
    const double column = Bisect(scene, pose, r + 1, best, best + 1, f[best]);
    // For example, with kSubPixels of 16 a column of 12.53 gives 200.
    const long sub = std::lround(column * kSubPixels);
    // A column that falls outside the image leaves the row at kNoSpot.
    if (sub >= 0 && sub < long(kImageColumns) * kSubPixels) spots[r] = static_cast<int>(sub);
  }
  return spots;
}

std::vector<std::uint16_t> EncodeLineWords(const SpotColumns& spots, int rowCount, int laserWidth) {
  std::vector<std::uint16_t> words;
  words.reserve(std::size_t(rowCount) + 3);
  std::uint32_t spotCount = 0;
  // Rows beyond kImageRows are never emitted, even when rowCount asks for more.
  for (int r = 0; r < rowCount && r < kImageRows; ++r) {
    if (spots[r] == kNoSpot) {
      words.push_back(kEmptyRowWord);
    } else {
      words.push_back(static_cast<std::uint16_t>(kSpotBit | spots[r]));
      ++spotCount;
    }
  }
  // A negative width counts as 0 and the sum is capped at 20 bits. For example, 300 spots at width
  // 5 give 1500, split into a high part of 1 and a low part of 476.
  const std::uint32_t sum = std::min<std::uint32_t>(spotCount * std::uint32_t(std::max(laserWidth, 0)), 0xFFFFF);
  words.push_back(static_cast<std::uint16_t>(kTrailerSumHigh | (sum >> 10)));
  words.push_back(static_cast<std::uint16_t>(kTrailerSumLow | (sum & 0x3FF)));
  // Only the low 9 bits of the spot count fit in the divisor word.
  words.push_back(static_cast<std::uint16_t>(kTrailerDivisor | (spotCount & 0x1FF)));
  return words;
}

}  // namespace ecusim
