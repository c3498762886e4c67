// CQV_HOVFile: writing the blocks, the final rewrite of the leading blocks,
// and the copy into a TAZ file.
#include <cstdio>
#include <optional>

#include "CQV_HOVFile.h"
#include "CQV_HOVStripe.h"
#include "CQV_ZEBFile.h"
#include "ScanBytes.h"
#include "StringTable.h"
#include "Text.h"

using scanbytes::Append;

namespace {

std::array<float, 6> BoxFloats(const CQV_BoundingBox* box) {
  // Without a box all six floats stay zero. With a box the minimum corner comes first and then the
  // maximum, the order OnHOVHeaderChunk reads.
  std::array<float, 6> corners{};
  if (box) {
    box->m_min.GetFloats(corners.data());
    box->m_max.GetFloats(corners.data() + 3);
  }
  return corners;
}

// Grows the window to take in the stripe's bounds. The window holds first column, first row, last
// column and last row.
void Widen(CQV_HOVFile::ImageWindow& window, const CQV_Stripe::ImageBounds& bounds) {
  window[0] = std::min(window[0], bounds.firstColumn);
  window[1] = std::min(window[1], bounds.firstRow);
  window[2] = std::max(window[2], bounds.lastColumn);
  window[3] = std::max(window[3], bounds.lastRow);
}

}  // namespace

// Lays out fields in the order OnHOVHeaderChunk reads them: camera count, extra-value count,
// method, four floats per camera, the two totals and six box floats.
std::vector<std::uint8_t> CQV_HOVFile::HeaderPayload(const std::array<float, 6>& box) const {
  const std::size_t cameras = m_imageWindows.size();
  std::vector<std::uint8_t> payload;
  Append(payload, static_cast<std::uint8_t>(cameras));
  Append(payload, m_extraValueCount);
  Append(payload, m_calibrationMethod);
  for (const ImageWindow& window : m_imageWindows)
    for (float value : window) Append(payload, value);
  Append(payload, static_cast<std::uint32_t>(m_stripeTotal));
  Append(payload, static_cast<std::uint32_t>(m_pointTotal));
  for (float value : box) Append(payload, value);
  const std::size_t padding = cameras + m_extraValueCount;
  // Adds cameras + extra values − 2 zero bytes when that sum is above 2. For example, 2 cameras
  // with 3 extra values add 3 bytes, and 2 cameras with none add nothing. The reader ignores these
  // bytes, since it only requires a minimum size.
  payload.resize(payload.size() + (padding > 2 ? padding - 2 : 0), 0);
  return payload;
}

// Grid: the window, Q, the grid row after row (kept column after column)
// and the records. Coefficients: K and the table.
std::vector<std::uint8_t> CQV_HOVFile::CalibrationPayload() const {
  std::vector<std::uint8_t> payload;
  if (!IsGridCalibration()) {
    Append(payload, m_coefficientCount);
    for (double a : m_coefficients) Append(payload, a);
    return payload;
  }
  const CQV_CalibQD& c = m_calibration;
  for (std::int32_t value : {c.GetLmin(), c.GetLmax(), c.GetCmin(), c.GetCmax(), c.GetQuadCount()})
    Append(payload, value);
  const std::vector<std::uint8_t>& grid = c.GetGrid();
  // For example, Lmin 0, Lmax 2 and 6 grid bytes give 3 rows of 2 columns, written as grid[0],
  // grid[3], grid[1], grid[4], grid[2], grid[5].
  const std::size_t rows = grid.empty() ? 0 : static_cast<std::size_t>(std::int64_t{c.GetLmax()} - c.GetLmin() + 1);
  const std::size_t columns = rows == 0 ? 0 : grid.size() / rows;
  for (std::size_t i = 0; i < rows; ++i)
    for (std::size_t j = 0; j < columns; ++j) payload.push_back(grid[j * rows + i]);
  for (const CalibQuad& quad : c.GetQuads())
    for (double q : quad.q) Append(payload, q);
  return payload;
}

std::vector<std::uint8_t> CQV_HOVFile::FusionPayload() const {
  int U = 0;
  int V = 0;
  // GetMap sets U and V, and the cells then go out in the order OnFusionGridChunk reads them.
  const FusionMapCell* cells = m_fusion->GetMap(U, V);
  std::vector<std::uint8_t> payload;
  Append(payload, static_cast<std::uint32_t>(U));
  Append(payload, static_cast<std::uint32_t>(V));
  for (int k = 0; k < U * V; ++k)
    for (double value : {cells[k].gap, cells[k].weight, cells[k].radius, cells[k].angle}) Append(payload, value);
  return payload;
}

bool CQV_HOVFile::WriteHeaderChunk(const std::array<float, 6>& box) {
  return WriteBlock(chunkHOVHeader, HeaderPayload(box), m_headerOffset, m_headerLength);
}

bool CQV_HOVFile::WriteCalibrationChunk() {
  if (IsGridCalibration()) {
    // The model name and serial number join the comment, in parentheses when a comment already
    // exists. For example, "scan" with model M and serial 7 becomes "scan (M-7)".
    const std::wstring text = m_calibration.GetModelName() + L"-" + m_calibration.GetSerialNumber();
    m_comment = m_comment.empty() ? text : m_comment + L" (" + text + L")";
  } else if (m_coefficients.empty() || m_coefficientCount == 0 || m_imageWindows.empty()) {
    return Fail(GetPath() + ": no calibration coefficients to write");
  }
  return WriteBlock(chunkCalibration, CalibrationPayload(), m_calibrationOffset, m_calibrationLength);
}

bool CQV_HOVFile::WriteFusionChunk() {
  int U = 0;
  int V = 0;
  // There is nothing to write under grid calibration or without a map, and either case counts as
  // success.
  if (IsGridCalibration() || !m_fusion->GetMap(U, V)) return true;
  return WriteBlock(chunkFusionGrid, FusionPayload(), m_fusionOffset, m_fusionLength);
}

bool CQV_HOVFile::WriteStripeChunk(CQV_HOVStripe& stripe) {
  // The words are read before any byte is written, so a stripe whose words cannot be read leaves
  // no block behind.
  const std::optional<std::vector<std::uint16_t>> words = stripe.GetWords();
  if (!words) return Fail(GetPath() + ": the stripe's words cannot be read");
  CQV_Matrix pose;
  stripe.GetMatrix(pose);
  std::vector<std::uint8_t> payload;
  // Reserves StripeFixedSize() plus two bytes per word, so the buffer does not need to grow.
  payload.reserve(kPoseSize + 4u * m_extraValueCount + 1 + 2 * words->size());
  const std::array<float, CQV_HOVStripe::kExtraValues>* extra = stripe.GetExtraValues();
  AppendStripeStart(payload, pose, extra ? std::span<const float>(*extra) : std::span<const float>());
  // This byte completes the fixed part that StripeFixedSize counts, and readers skip it.
  Append(payload, std::uint8_t{1});
  for (std::uint16_t word : *words) Append(payload, word);
  return WriteChunk(chunkHOVStripe, payload);
}

bool CQV_HOVFile::AddRawStripe(std::unique_ptr<CQV_Stripe> stripe, bool writeLater) {
  // The list takes ownership only after the type check, so a stripe of another kind is destroyed
  // when its unique_ptr goes out of scope.
  auto* raw = dynamic_cast<CQV_HOVStripe*>(stripe.get());
  if (!raw) return Fail("a HOV file takes only HOV stripes");
  stripe.release();
  raw->GetIndexRef() = m_listStripe ? m_listStripe->GetSize() : 0;
  // The new stripe's index is its position in the list, and 1000 is the growth used when this call
  // creates the list.
  AppendStripe(std::unique_ptr<CQV_HOVStripe>(raw), 1000);
  return writeLater || WriteStripeChunk(*raw);
}

bool CQV_HOVFile::BeginWrite() {
  // The header first goes out with a zeroed box, and EndWrite writes it again with the real totals
  // and box. A failed calibration block skips the fusion map but not the comment, and the result
  // then rests on the comment alone.
  if (!WriteHeaderChunk({})) return false;
  if (WriteCalibrationChunk()) WriteFusionChunk();
  return WriteCommentChunk(m_comment);
}

bool CQV_HOVFile::EndWrite() {
  const int stripes = m_listStripe ? m_listStripe->GetSize() : 0;
  std::int64_t points = 0;
  std::optional<CQV_BoundingBox> box;
  // For each stripe, adds its image points, merges its box into the union and widens the first two
  // cameras' windows by its image bounds.
  for (int k = 0; k < stripes; ++k) {
    auto* stripe = static_cast<CQV_HOVStripe*>(m_listStripe->GetAt(k));
    points += stripe->CountImagePoints();
    if (const CQV_BoundingBox* stripeBox = stripe->GetBoundingBox()) {
      if (box) {
        box->Union(*stripeBox);
      } else {
        box = *stripeBox;
      }
    }
    for (std::size_t camera = 0; camera < std::min<std::size_t>(2, m_imageWindows.size()); ++camera)
      Widen(m_imageWindows[camera], stripe->GetImageBounds(static_cast<int>(camera)));
  }
  m_stripeTotal = stripes;
  // The point sum is kept in 64 bits and clamped to INT32_MAX.
  m_pointTotal = static_cast<std::int32_t>(std::min<std::int64_t>(points, INT32_MAX));
  bool ok = true;
  // With no stripes, no points or no stripe box, the header is left as BeginWrite wrote it.
  if (m_stripeTotal != 0 && m_pointTotal != 0 && box) {
    m_boundingBox = std::make_unique<CQV_BoundingBox>(*box);
    ok = m_headerOffset >= 0 ? WriteHeaderChunk(BoxFloats(m_boundingBox.get()))
                             : Fail(GetPath() + ": no HOV header block to update");
  }
  if (m_calibrationMethod != 0) return ok;
  // With method 0, the calibration and fusion blocks are written again. ok is checked last, so a
  // failed header update does not stop these writes, but the call still fails.
  return WriteCalibrationChunk() && WriteFusionChunk() && ok;
}

// Prints the criteria, the map's fill rate and its mean gap to standard output as UTF-8.
void CQV_HOVFile::PrintStatistics() const {
  std::wstring lines = platform::FormatMessage(L"Plus mauvais crit\u00e9re de calibration : %d\n", m_worstCriterion);
  lines += platform::FormatMessage(L"Meilleur crit\u00e9re de calibration : %d\n", m_bestCriterion);
  lines += platform::FormatMessage(L"Moyenne des crit\u00e9res de calibration : %d\n", m_meanCriterion);
  lines += platform::FormatMessage(L"Taux de remplissage de la grille (en %%) : %lf\n", m_fusion->GetMapFillRate());
  lines += platform::FormatMessage(L"Taux moyen des ecarts (en mm) : %lf\n", m_fusion->GetMapRms());
  std::fputs(platform::WideToUtf8(lines).c_str(), stdout);
}

bool CQV_HOVFile::SaveAs(const std::wstring& path, int keepOneIn) {
  // The copy is written as a CQV_ZEBFile: comment, info and header first, then the stripes through
  // CopyFrom with keepOneIn.
  CQV_ZEBFile taz(path, nullptr);
  bool ok = taz.OpenFile(modeCreate) && taz.WriteCommentChunk(m_comment) && taz.WriteInfoChunk(m_infoBlock) &&
            taz.WriteHeaderChunk() && taz.CopyFrom(*this, keepOneIn);
  // The statistics are printed even after a failed copy, but their block is written only when
  // every earlier step succeeded.
  if (m_statistics) {
    PrintStatistics();
    ok = ok && taz.WriteCrtChunk(m_worstCriterion, m_bestCriterion, m_meanCriterion, m_fusion->GetMapFillRate(),
                                 m_fusion->GetMapRms());
  }
  // A copy that failed is abandoned: it never takes the path's place.
  return ok && taz.CloseFile();
}

#ifdef XELTO_DRIVER_BUILD
bool CQV_HOVFile::SetCoefficientBlock(int K, const double* coefficients, int U, int V,
                                      std::span<const FusionMapCell> cells) {
  // Under grid calibration the call does nothing and reports success.
  if (IsGridCalibration()) return true;
  if ((K != 8 && K != 10) || !coefficients) return false;
  m_coefficientCount = static_cast<std::uint8_t>(K);
  // Copies K values for each image window, so coefficients must hold that many values.
  m_coefficients.assign(coefficients, coefficients + m_imageWindows.size() * static_cast<std::size_t>(K));
  return m_fusion->Init(K, coefficients, U, V, cells);
}
#endif
