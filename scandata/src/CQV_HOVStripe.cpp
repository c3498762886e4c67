// CQV_HOVStripe: words, pose, extra values, image points and windows.
#include "CQV_HOVStripe.h"

#include "HOVStripeInternals.h"

namespace {

// Window that GetImageBounds returns for either camera until something else writes m_windows.
constexpr CQV_Stripe::ImageBounds kDefaultBounds = {127.0f, 31.0f, 840.0f, 605.0f};

}  // namespace

// File-backed stripe: it starts with zero points and no words of its own, so Words, GetWords and
// GetMatrix look the data up in the file by m_id.
CQV_HOVStripe::CQV_HOVStripe(CQV_HOVFile* file, std::int64_t chunkOffset, int index)
    : CQV_Stripe(file, chunkOffset, 0, index), m_windows{kDefaultBounds, kDefaultBounds} {}

// Stripe that owns a copy of its words; the -1 offset stops GetMatrix from asking a file for a
// pose, so the pose stays identity until SetMatrix is called. The points are counted at once from
// the copied words.
CQV_HOVStripe::CQV_HOVStripe(CQV_HOVFile* file, std::span<const std::uint16_t> words)
    : CQV_Stripe(file, -1, 0, 0), m_words(words.begin(), words.end()), m_hasWords(true),
      m_windows{kDefaultBounds, kDefaultBounds} {
  CountImagePoints();
}

#ifdef XELTO_DRIVER_BUILD
// A null pose leaves the stripe on the identity matrix.
CQV_HOVStripe::CQV_HOVStripe(std::span<const std::uint16_t> words, const double* pose)
    : CQV_HOVStripe(nullptr, words) {
  if (pose) SetMatrix(pose);
}
#endif

CQV_HOVStripe::~CQV_HOVStripe() = default;

CQV_HOVFile* CQV_HOVStripe::HOVFile() const { return static_cast<CQV_HOVFile*>(m_file); }

// The stripe's own words come first; otherwise the file gives a view, and a stripe without a file
// gets an empty span.
std::span<const std::uint16_t> CQV_HOVStripe::Words() const {
  if (m_hasWords) return m_words;
  return HOVFile() ? HOVFile()->StripeWords(m_id) : std::span<const std::uint16_t>();
}

// Unlike Words this returns an owned copy, and gives nullopt rather than an empty vector when
// there is no file.
std::optional<std::vector<std::uint16_t>> CQV_HOVStripe::GetWords() const {
  if (m_hasWords) return m_words;
  return HOVFile() ? HOVFile()->LoadStripeWords(m_id) : std::nullopt;
}

// The camera is 1-based here but VisitImagePoints takes a 0-based index, so camera 1 reads index
// 0. Gives null for any other camera, for a failed walk or when no point was visited.
std::unique_ptr<CQV_ListLC> CQV_HOVStripe::GetListLC(int camera) {
  if (camera != 1 && camera != 2) return nullptr;
  std::vector<_S_point_lc> points;
  const auto reserve = [&](std::size_t n) { points.reserve(n); };
  const auto add = [&](float row, float column) { points.push_back({row, column}); };
  if (!VisitImagePoints(camera - 1, reserve, add) || points.empty()) return nullptr;
  return std::make_unique<CQV_ListLC>(static_cast<int>(points.size()), points.data());
}

// The camera is 0-based here. Both callbacks do nothing, so the result is only whether the walk
// succeeded.
bool CQV_HOVStripe::ComputeImageBounds(int camera) {
  if (camera != 0 && camera != 1) return false;
  return VisitImagePoints(camera, [](std::size_t) {}, [](float, float) {});
}

// Any camera other than 0 or 1 gets default-constructed bounds.
CQV_Stripe::ImageBounds CQV_HOVStripe::GetImageBounds(int camera) {
  if (camera != 0 && camera != 1) return {};
  return m_windows[static_cast<std::size_t>(camera)];
}

// The count is cached only once words exist: empty words return 0 and are tried again on the next
// call. The second block starts at first.next and is read only when the first decodes; if it
// fails, only the first block's points count.
int CQV_HOVStripe::CountImagePoints() {
  if (m_counted) return m_pointCount;
  const std::span<const std::uint16_t> words = Words();
  if (words.empty()) return 0;
  // The points of each block that decodes.
  const auto none = [](float, float) {};
  const hovwords::Block first = hovwords::WalkBlock(words, 0, none);
  m_pointCount = 0;
  if (first.status == hovwords::Status::Ok) {
    const hovwords::Block second = hovwords::WalkBlock(words, first.next, none);
    m_pointCount = first.points + (second.status == hovwords::Status::Ok ? second.points : 0);
  }
  m_counted = true;
  return m_pointCount;
}

// Does nothing, so a cached count survives.
void CQV_HOVStripe::ResetPointCount() {}

// A looked-at block holds data when its first word is not its closing zero.
bool CQV_HOVStripe::HasData() {
  const std::span<const std::uint16_t> words = Words();
  const CQV_HOVFile* file = HOVFile();
  // Without a file the selection is 0, which accepts data in either block.
  const int selection = file ? file->GetDrawingParameters().SmoothCamera : 0;
  const bool grid = file && file->IsGridCalibration();
  // Selections above 2 report no data unless the file uses grid calibration.
  if (!grid && selection > 2) return false;
  const hovwords::Block first = hovwords::WalkBlock(words, 0, [](float, float) {});
  const bool firstHasData = !words.empty() && words[0] != 0;
  // The second block starts where the first one ends, so it can be located only when the first
  // block decodes.
  const bool secondHasData =
      first.status == hovwords::Status::Ok && first.next < words.size() && words[first.next] != 0;
  // Grid calibration or selection 1 looks only at the first block, 2 only at the second, and 0 at
  // either.
  if (grid || selection == 1) return firstHasData;
  if (selection == 2) return secondHasData;
  return firstHasData || secondHasData;
}

// An existing matrix is overwritten in place rather than reallocated.
void CQV_HOVStripe::SetMatrix(const double elements[16]) {
  if (m_pose) {
    *m_pose = CQV_Matrix(elements);
  } else {
    m_pose = std::make_unique<CQV_Matrix>(elements);
  }
}

void CQV_HOVStripe::GetMatrix(CQV_Matrix& out) {
  // The pose is loaded from the file once and then cached; a stripe without a file or with a
  // negative m_id reports identity.
  if (!m_pose && m_id >= 0 && HOVFile()) m_pose = std::make_unique<CQV_Matrix>(HOVFile()->LoadStripeMatrix(m_id));
  if (m_pose) {
    out = *m_pose;
  } else {
    out.SetIdentity();
  }
}

// A null array clears the values; otherwise kExtraValues doubles are read and narrowed to float.
void CQV_HOVStripe::SetExtraValues(const double values[6]) {
  if (!values) {
    m_extraValues.reset();
    return;
  }
  m_extraValues = std::make_unique<std::array<float, kExtraValues>>();
  for (int k = 0; k < kExtraValues; ++k) (*m_extraValues)[static_cast<std::size_t>(k)] = static_cast<float>(values[k]);
}
