// CQV_DOJStripe: the 500-bin profile of the stripe's records along the
// file's profile axis, resampled and smoothed by local least-squares fits.
#include <algorithm>

#include "CQV_DOJFile.h"
#include "CQV_DOJStripe.h"
#include "CameraPointBlock.h"
#include "RawProfile.h"

std::unique_ptr<CQV_ListPoint> CQV_DOJStripe::ProfilePoints() {
  const CQV_DOJFile::Grid& grid = DOJFile().GetGrid();
  if (!(grid.step > 0.0)) return nullptr;
  const std::span<const CQV_BufferAcq> records = Records();
  if (records.empty()) return nullptr;
  if (const CameraPointBlock* kept = DOJFile().KeptProfile(m_id))
    return CameraPointBlock::ToList(std::make_unique<CameraPointBlock>(*kept));
  const _S_drawing_parameters& display = m_file->GetDrawingParameters();
  const rawprofile::Axis axis{grid.origin, grid.step, grid.directionFlag};
  // The profile runs along p (x when the axis flag is set, else y); the
  // bins hold (p, q).
  const auto point = [&](double p, double q) { return CQV_Point(grid.axisFlag ? p : q, grid.axisFlag ? q : p, 0.0); };
  const int extract = display.SmoothExtract;
  rawprofile::Profile profile;
  profile.Reset(extract, axis.direction);
  for (const CQV_BufferAcq& record : records) {
    record.ForEachPlanePoint([&](const CQV_Point& p) {
      profile.Resample(axis, extract, grid.axisFlag ? p.x : p.y, grid.axisFlag ? p.y : p.x, record.GetCamera());
    });
  }
  profile.Finish(extract);

  const int h = std::max<int>(display.SmoothNeighbour, 1);
  rawprofile::Range range;
  const bool filled = profile.FindRange(h, range);
  if (filled && display.SmoothDegree != 0 && display.SmoothNeighbour != 0)
    profile.Smooth(range, axis, h, display.SmoothDegree, kPivotLimit);
  // With the first value set, every bin of the field from the origin's to
  // the end's (within the bins that exist), the empty ones too.
  const bool wholeField = display.firstValue != 0;
  if (wholeField) {
    const auto clamp = [](int k) { return std::clamp(k, 0, rawprofile::kBins); };
    range = {clamp(rawprofile::Profile::BinOf(axis, grid.origin)), clamp(rawprofile::Profile::BinOf(axis, grid.end))};
  } else if (!filled) {
    DOJFile().KeepProfile(m_id, CameraPointBlock());
    return nullptr;
  }
  const double missing = static_cast<double>(static_cast<std::uint32_t>(display.secondValue));
  const int stride = rawprofile::Stride(display);
  auto points = std::make_unique<CameraPointBlock>();
  points->Reserve(wholeField ? static_cast<std::size_t>(std::max(range.last - range.first, 0) / stride + 1)
                             : profile.CountFilled(range, stride));
  for (int k = range.first; k <= range.last; k += stride) {
    const rawprofile::Bin& bin = profile.bins[static_cast<std::size_t>(k)];
    if (bin.count != 0) {
      points->Add(point(bin.x, bin.y), static_cast<std::uint8_t>(bin.cameras));
    } else if (wholeField) {
      points->Add(CQV_Point(missing, missing, 0.0), 3);
    }
  }
  DOJFile().KeepProfile(m_id, *points);
  return CameraPointBlock::ToList(std::move(points));
}
