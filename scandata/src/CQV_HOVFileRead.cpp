// CQV_HOVFile: reading the blocks, and the stripes' words and poses.
#include <algorithm>
#include <cmath>

#include "CQV_HOVFile.h"
#include "CQV_HOVStripe.h"
#include "CalibFileParser.h"
#include "ScanBytes.h"
#include "Text.h"

using scanbytes::Load;

namespace {

// Header fields before the image windows, and after them (totals and box).
constexpr std::size_t kHeaderLead = 3;
// The 32 bytes are the stripe total (4), the point total (4) and six box floats (24).
constexpr std::size_t kHeaderTail = 32;
// Four floats per camera window.
constexpr std::size_t kWindowSize = 16;

}  // namespace

// Accepts versions 1 to kVersion. Every block handler calls this first, so a file of unknown
// version fails at its first block.
bool CQV_HOVFile::CheckVersion() {
  if (m_version >= 1 && m_version <= kVersion) return true;
  return Fail(GetPath() + ": HOV version " + platform::FormatInt(m_version) + " unknown");
}

// The fixed part of a stripe block before its words is the pose, then 4 bytes per extra value from
// version 2, then one byte. For example, version 2 with 3 extra values gives kPoseSize + 13.
std::size_t CQV_HOVFile::StripeFixedSize() const {
  return kPoseSize + (m_version >= 2 ? 4u * m_extraValueCount : 0u) + 1u;
}

bool CQV_HOVFile::OnHOVHeaderChunk(const Chunk& chunk) {
  if (!CheckVersion()) return false;
  const std::span<const std::uint8_t> p = chunk.payload;
  if (p.size() < kHeaderLead) return Fail(GetPath() + ": HOV header too short");
  // A count of 0 stands for the default camera count. Two cameras need 3 + 16·2 + 32 = 67 bytes.
  const int cameras = p[0] == 0 ? kDefaultCameraCount : p[0];
  const std::size_t fields = kHeaderLead + kWindowSize * cameras + kHeaderTail;
  if (p.size() < fields) return Fail(GetPath() + ": HOV header shorter than its camera count needs");
  // The coefficient table already read holds a block per camera: a later
  // header may not change the count it was read with.
  if (!m_coefficients.empty() && m_coefficients.size() != static_cast<std::size_t>(cameras) * m_coefficientCount)
    return Fail(GetPath() + ": HOV header of " + platform::FormatInt(cameras) +
                " cameras after a coefficient table of another camera count");
  // WriteHeaderChunk hands this offset to WriteBlock when the header is written again.
  m_headerOffset = static_cast<std::int64_t>(chunk.offset);
  m_extraValueCount = p[1];
  m_calibrationMethod = p[2];
  m_imageWindows.assign(static_cast<std::size_t>(cameras), kDefaultWindow);
  for (int c = 0; c < cameras; ++c)
    for (std::size_t k = 0; k < 4; ++k)
      m_imageWindows[static_cast<std::size_t>(c)][k] = Load<float>(p.data() + kHeaderLead + kWindowSize * c + 4 * k);
  const std::uint8_t* tail = p.data() + kHeaderLead + kWindowSize * cameras;
  const auto stripes = Load<std::uint32_t>(tail);
  const auto points = Load<std::uint32_t>(tail + 4);
  // The totals and the box are taken only when both totals are nonzero, and otherwise the earlier
  // values stay.
  if (stripes != 0 && points != 0) {
    // Totals above INT32_MAX are clamped so they fit the signed fields.
    m_stripeTotal = static_cast<std::int32_t>(std::min<std::uint32_t>(stripes, INT32_MAX));
    m_pointTotal = static_cast<std::int32_t>(std::min<std::uint32_t>(points, INT32_MAX));
    float corners[6];
    for (int k = 0; k < 6; ++k) corners[k] = Load<float>(tail + 8 + 4 * k);
    // The first three floats are the minimum corner and the last three the maximum corner, the
    // order BoxFloats writes.
    m_boundingBox = std::make_unique<CQV_BoundingBox>(corners, corners + 3);
  }
  return true;
}

bool CQV_HOVFile::OnCalibrationChunk(const Chunk& chunk) {
  if (!CheckVersion()) return false;
  const std::span<const std::uint8_t> p = chunk.payload;
  if (IsGridCalibration()) {
    CalibContents contents;
    // From version 4 the grid parser is told to expect its newer layout.
    if (CalibFileParser::ParseGridBlock(p, m_version >= 4, contents) != CalibParseResult::Ok)
      return Fail(GetPath() + ": HOV grid calibration not valid");
    m_calibration.SetContents(std::move(contents));
  } else {
    const int K = p[0];
    const std::size_t cameras = m_imageWindows.size();
    if (K != 8 && K != 10) return Fail(GetPath() + ": HOV calibration of " + platform::FormatInt(K) + " coefficients");
    // The table holds K doubles per camera after the count byte. For example, two cameras with K
    // of 10 need 1 + 8·2·10 = 161 bytes.
    if (p.size() != 1 + 8 * cameras * K) return Fail(GetPath() + ": HOV coefficient table of a wrong length");
    std::vector<double> table(cameras * K);
    for (std::size_t k = 0; k < table.size(); ++k) table[k] = Load<double>(p.data() + 1 + 8 * k);
    // A NaN or infinite value rejects the whole block, and the previous table stays in place.
    if (!std::all_of(table.begin(), table.end(), [](double a) { return std::isfinite(a); }))
      return Fail(GetPath() + ": HOV coefficient that is not a number");
    m_coefficientCount = static_cast<std::uint8_t>(K);
    m_coefficients = std::move(table);
    // The fusion is set up only when there are two or more cameras.
    if (cameras >= 2) m_fusion->Init(K, m_coefficients.data());
  }
  // The offset and length are kept so WriteCalibrationChunk can pass them to WriteBlock.
  m_calibrationOffset = static_cast<std::int64_t>(chunk.offset);
  m_calibrationLength = p.size();
  return true;
}

bool CQV_HOVFile::OnFusionGridChunk(const Chunk& chunk) {
  if (!CheckVersion()) return false;
  const std::span<const std::uint8_t> p = chunk.payload;
  if (p.size() < 8) return Fail(GetPath() + ": HOV fusion map too short");
  const auto U = Load<std::uint32_t>(p.data());
  const auto V = Load<std::uint32_t>(p.data() + 4);
  // Both sizes must lie within the fusion's bounds before the length check multiplies them.
  if (U < CQV_Fusion::kMinMapSize || U > CQV_Fusion::kMaxMapSize || V < CQV_Fusion::kMinMapSize ||
      V > CQV_Fusion::kMaxMapSize)
    return Fail(GetPath() + ": HOV fusion map of an invalid size");
  if (p.size() != 8 + sizeof(FusionMapCell) * U * V) return Fail(GetPath() + ": HOV fusion map of a wrong length");
  std::vector<FusionMapCell> cells(std::size_t{U} * V);
  // Each cell is read as four doubles, in the order FusionPayload writes them: gap, weight,
  // radius, angle.
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const std::uint8_t* at = p.data() + 8 + sizeof(FusionMapCell) * k;
    cells[k] = {Load<double>(at), Load<double>(at + 8), Load<double>(at + 16), Load<double>(at + 24)};
  }
  m_fusion->SetMapSize(static_cast<int>(U), static_cast<int>(V), cells);
  m_fusionOffset = static_cast<std::int64_t>(chunk.offset);
  m_fusionLength = p.size();
  return true;
}

bool CQV_HOVFile::OnHOVStripeChunk(const Chunk& chunk) {
  if (!CheckVersion()) return false;
  if (chunk.payload.size() < StripeFixedSize()) return Fail(GetPath() + ": HOV stripe block too short");
  // head is the block's start including its chunk header. LoadStripeWords expects such an offset,
  // because it reads that header first.
  const std::int64_t head = static_cast<std::int64_t>(chunk.offset - kChunkHeaderSize);
  const int index = m_listStripe ? m_listStripe->GetSize() : 0;
  // The list grows by the stripes announced, never by more than the rest of
  // the file can hold.
  const std::uint64_t fits = (m_mappedLength - static_cast<std::uint64_t>(head)) / (kChunkHeaderSize + StripeFixedSize());
  const int growth = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(m_stripeTotal), fits));
  AppendStripe(std::make_unique<CQV_HOVStripe>(this, head, index), growth);
  return true;
}

// growth matters only when the first stripe creates the list, and later stripes are only added.
void CQV_HOVFile::AppendStripe(std::unique_ptr<CQV_HOVStripe> stripe, int growth) {
  if (m_listStripe) {
    m_listStripe->Add(std::move(stripe));
  } else {
    m_listStripe = std::make_unique<CQV_ListStripe>(*this, growth, std::move(stripe));
  }
}

// Takes the block length from bytes 2 to 5 of the chunk header and returns the 16-bit words after
// the stripe's fixed part. nullopt means a read failed or the block is shorter than its fixed
// part, while an empty vector means a stripe with no words. An odd trailing byte is dropped, so a
// length of fixed + 7 gives 3 words.
std::optional<std::vector<std::uint16_t>> CQV_HOVFile::LoadStripeWords(std::int64_t chunkOffset) const {
  if (chunkOffset < 0) return std::nullopt;
  std::vector<std::uint8_t> scratch;
  const auto at = static_cast<std::uint64_t>(chunkOffset);
  const std::span<const std::uint8_t> head = GetBytes(at, kChunkHeaderSize, scratch);
  if (head.empty()) return std::nullopt;
  const auto length = Load<std::uint32_t>(head.data() + 2);
  const std::size_t skip = StripeFixedSize();
  if (length < skip) return std::nullopt;
  std::vector<std::uint16_t> words((length - skip) / 2);
  if (words.empty()) return words;
  const std::span<const std::uint8_t> bytes = GetBytes(at + kChunkHeaderSize + skip, 2 * words.size(), scratch);
  if (bytes.empty()) return std::nullopt;
  for (std::size_t k = 0; k < words.size(); ++k) words[k] = Load<std::uint16_t>(bytes.data() + 2 * k);
  return words;
}

// Caches the last stripe's words by offset, so repeated calls for one stripe read the file once,
// and a failed read is cached too. The span stays valid only until a call with another offset or a
// ResetContents.
std::span<const std::uint16_t> CQV_HOVFile::StripeWords(std::int64_t chunkOffset) const {
  if (chunkOffset != m_wordsOffset) {
    m_words = LoadStripeWords(chunkOffset);
    m_wordsOffset = chunkOffset;
  }
  return m_words ? std::span<const std::uint16_t>(*m_words) : std::span<const std::uint16_t>();
}
