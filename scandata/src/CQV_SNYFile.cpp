// CQV_SNYFile: construction, opening, the archive form, and reading the
// blocks and the stripes' poses and points.
#include "CQV_SNYFile.h"

#include <algorithm>

#include "CQV_SNYStripe.h"
#include "ScanBytes.h"
#include "Text.h"

using scanbytes::Load;

XELTO_IMPLEMENT_SERIAL(CQV_SNYFile, CQV_RWFile, 1 | platform::VersionableSchema)

namespace {

// Version written to the archive after the base class state.
constexpr std::uint16_t kArchiveVersion = 1;
// Growth of the stripe list when the header announces no stripes.
constexpr int kDefaultGrowth = 1000;

}  // namespace

CQV_SNYFile::CQV_SNYFile() = default;

CQV_SNYFile::CQV_SNYFile(const std::wstring& name, CQV_ProgressSink* notifyWindow)
    : CQV_RWFile(name, notifyWindow) {}

CQV_SNYFile::~CQV_SNYFile() = default;

bool CQV_SNYFile::OpenFile(unsigned flags, int callerValue) {
  // Counts, box and header position are cleared before every open, whether creating or reading.
  ResetContents();
  m_recount = false;
  return OpenRawFile(flags, callerValue, kindSNY, kVersion);
}

void CQV_SNYFile::FreeStripes() { m_listStripe.reset(); }

void CQV_SNYFile::Serialize(platform::Archive& archive) { SerializeReopening(archive, kArchiveVersion, 1); }

bool CQV_SNYFile::OnSNYHeaderChunk(const Chunk& chunk) {
  // Only version kVersion can be read; m_version was set while the signature was read.
  if (m_version != kVersion) return Fail(GetPath() + ": SNY version " + platform::FormatInt(m_version) + " unknown");
  const std::span<const std::uint8_t> p = chunk.payload;
  if (p.size() < kHeaderFieldsSize) return Fail(GetPath() + ": SNY header too short");
  // The header must come before any stripe block.
  if (m_listStripe) return Fail(GetPath() + ": SNY header block after the stripes");
  m_headerOffset = static_cast<std::int64_t>(chunk.offset);
  // Layout: byte 0 is the extra value count, bytes 1–4 the stripe total, 5–8 the point total, then
  // six floats for the box minimum and maximum.
  m_extraValueCount = p[0];
  const auto stripes = Load<std::uint32_t>(p.data() + 1);
  const auto points = Load<std::uint32_t>(p.data() + 5);
  // The totals and box are kept only when both totals are nonzero, and each total is clamped to
  // INT32_MAX.
  if (stripes != 0 && points != 0) {
    m_stripeTotal = static_cast<std::int32_t>(std::min<std::uint32_t>(stripes, INT32_MAX));
    m_pointTotal = static_cast<std::int32_t>(std::min<std::uint32_t>(points, INT32_MAX));
    float corners[6];
    for (int k = 0; k < 6; ++k) corners[k] = Load<float>(p.data() + 9 + 4 * k);
    m_boundingBox = std::make_unique<CQV_BoundingBox>(corners, corners + 3);
  }
  return true;
}

bool CQV_SNYFile::OnSNYStripeChunk(const Chunk& chunk) {
  const std::size_t fixed = StripeFixedSize();
  if (chunk.payload.size() < fixed) return Fail(GetPath() + ": SNY stripe block shorter than its pose and extra values");
  // head is where the chunk header starts; it becomes the stripe's offset, and later reads skip
  // the header from there.
  const std::int64_t head = static_cast<std::int64_t>(chunk.offset - kChunkHeaderSize);
  if (!m_listStripe) {
    m_recount = m_stripeTotal == 0 && m_pointTotal == 0;
    // The list grows by the stripes announced, never by more than the rest
    // of the file can hold.
    const std::uint64_t fits = (m_mappedLength - static_cast<std::uint64_t>(head)) / (kChunkHeaderSize + fixed);
    const std::uint64_t announced = m_recount ? kDefaultGrowth : static_cast<std::uint64_t>(m_stripeTotal);
    m_listStripe = std::make_unique<CQV_ListStripe>(*this, static_cast<int>(std::min(announced, fits)));
    // From here the stripe total counts the stripes actually read.
    m_stripeTotal = 0;
  }
  // Bytes left over after the last whole point are ignored.
  const auto n = static_cast<int>((chunk.payload.size() - fixed) / kPointSize);
  // The point total is summed from the blocks only when the header gave zeros.
  if (m_recount) m_pointTotal = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{m_pointTotal} + n, INT32_MAX));
  m_listStripe->Add(std::make_unique<CQV_SNYStripe>(this, head, m_listStripe->GetSize(), n));
  ++m_stripeTotal;
  return true;
}

// The span points into a thread-local vector, so it is valid only until the next call on the same
// thread. The chunk's length is read from its header at bytes 2–5, and each point is an x and a y
// float after the pose and extra values.
std::span<const CQV_SNYFile::PlanePoint> CQV_SNYFile::LoadStripePoints(std::int64_t chunkOffset) const {
  thread_local std::vector<PlanePoint> shared;
  shared.clear();
  if (chunkOffset < 0) return {};
  std::vector<std::uint8_t> scratch;
  const auto at = static_cast<std::uint64_t>(chunkOffset);
  const std::span<const std::uint8_t> head = GetBytes(at, kChunkHeaderSize, scratch);
  if (head.empty()) return {};
  const auto length = Load<std::uint32_t>(head.data() + 2);
  const std::size_t fixed = StripeFixedSize();
  if (length < fixed) return {};
  const std::size_t n = (length - fixed) / kPointSize;
  if (n == 0) return {};
  const std::span<const std::uint8_t> bytes = GetBytes(at + kChunkHeaderSize + fixed, n * kPointSize, scratch);
  if (bytes.empty()) return {};
  shared.resize(n);
  for (std::size_t k = 0; k < n; ++k)
    shared[k] = {Load<float>(bytes.data() + kPointSize * k), Load<float>(bytes.data() + kPointSize * k + 4)};
  return shared;
}
