/*
 * Builds the camera image the unit sends: a bitmap header with a 256-entry grey palette, then 640
 * x 480 one-byte pixels. AppendCameraImage first lays down the pixels from a picture planted in
 * the state for the current integration time, or else a flat background. It then draws the laser
 * stripe around each row's spot column when the laser is on, and draws the defective pixels last,
 * so they always sit on top of the stripe. CameraImage does the same into a fresh vector.
 */
#include "CameraImage.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "Archive.h"

namespace ecusim {
namespace {

constexpr std::uint8_t kStuckBright = 255;
constexpr std::uint8_t kStripePeak = 230;

// Background grey level by integration time index (0 is the longest, 1/60 s).
std::uint8_t Background(std::uint8_t integrationTime) {
  // Indices above 7 count as 7, and a longer integration time gives a brighter background: index 0
  // gives 8 + 4 * 7 = 36, and index 7 gives 8.
  return static_cast<std::uint8_t>(8 + 4 * (7 - std::min<int>(integrationTime, 7)));
}

bool Listed(const std::vector<DeadPixel>& table, const DeadPixel& p) {
  return std::find(table.begin(), table.end(), p) != table.end();
}

void DrawStripe(std::span<std::uint8_t> pixels, const SpotColumns& spots, int width) {
  // A width below 1 counts as 1, so half is at least 0.5. For example, width 4 and spot word 3200
  // give centre 100 and columns 98 to 102.
  const double half = std::max(width, 1) / 2.0;
  for (int r = 0; r < kImageRows; ++r) {
    if (spots[r] == kNoSpot) continue;
    const double centre = double(spots[r]) / kSubPixels;
    const int first = std::max(0, int(std::floor(centre - half)));
    const int last = std::min(kImageColumns - 1, int(std::ceil(centre + half)));
    for (int c = first; c <= last; ++c) {
      // Brightness falls off linearly from the centre. With half 2, column 100 gets 230 and column
      // 98 gets 230 * (1 - 2/3), about 76.
      const double falloff = std::max(0.0, 1.0 - std::abs(c - centre) / (half + 1.0));
      auto& px = pixels[std::size_t(r) * kImageColumns + c];
      // The larger value wins, so the stripe never darkens a brighter background or planted
      // picture.
      px = std::max(px, static_cast<std::uint8_t>(kStripePeak * falloff));
    }
  }
}

void DrawDefects(std::span<std::uint8_t> pixels, const UnitState& state) {
  for (const DeadPixel& d : state.defectivePixels) {
    // Defects outside the image are skipped, so that no write goes past the pixel span.
    if (d.column >= kImageColumns || d.row >= kImageRows) continue;
    const std::size_t i = std::size_t(d.row) * kImageColumns + d.column;
    // A defect the host has not listed shows stuck at 255. One the host listed is masked with its
    // left neighbour, and in column 0 it keeps the value already there.
    if (!Listed(state.deadPixels, d))
      pixels[i] = kStuckBright;
    else if (d.column > 0)
      pixels[i] = pixels[i - 1];
  }
}

}  // namespace

std::vector<std::uint8_t> BitmapHeader() {
  platform::Archive a;
  // File header.
  a << std::uint8_t('B') << std::uint8_t('M') << std::uint32_t(kImageFrameSize) << std::uint32_t(0)
    << std::uint32_t(kBitmapHeaderSize);
  // Information header: positive height, so the rows are stored bottom-up.
  a << std::uint32_t(40) << std::int32_t(kImageColumns) << std::int32_t(kImageRows) << std::uint16_t(1)
    << std::uint16_t(8) << std::uint32_t(0) << std::uint32_t(kImagePixels) << std::int32_t(0)
    << std::int32_t(0) << std::uint32_t(256) << std::uint32_t(0);
  // Palette entry i is the grey (i, i, i) plus a zero byte, so each pixel byte is its own grey
  // level.
  for (int i = 0; i < 256; ++i) {
    const auto g = static_cast<std::uint8_t>(i);
    a << g << g << g << std::uint8_t(0);
  }
  return a.Bytes();
}

void AppendCameraImage(std::vector<std::uint8_t>& frame, const UnitState& state, const SpotColumns& spots,
                       bool laserOn) {
  const std::vector<std::uint8_t> header = BitmapHeader();
  frame.reserve(frame.size() + header.size() + kImagePixels);
  frame.insert(frame.end(), header.begin(), header.end());
  const std::size_t start = frame.size();
  // A picture planted for the integration time, else the plain background.
  const auto picture = state.cameraPictures.find(state.integrationTime);
  // A planted picture is used only when it holds exactly 640 * 480 bytes; any other size falls
  // back to the background.
  if (picture != state.cameraPictures.end() && picture->second.size() == kImagePixels)
    frame.insert(frame.end(), picture->second.begin(), picture->second.end());
  else
    frame.resize(start + kImagePixels, Background(state.integrationTime));
  const std::span<std::uint8_t> pixels(frame.data() + start, kImagePixels);
  if (laserOn) DrawStripe(pixels, spots, state.laserWidth);
  DrawDefects(pixels, state);
}

std::vector<std::uint8_t> CameraImage(const UnitState& state, const SpotColumns& spots, bool laserOn) {
  std::vector<std::uint8_t> frame;
  AppendCameraImage(frame, state, spots, laserOn);
  return frame;
}

}  // namespace ecusim
