/*
 * Shared base for chunked scan files that can be both read and written. OpenRawFile either creates
 * the file and writes its signature or maps it and reads every chunk. WriteChunk appends a block,
 * and WriteBlock appends it once, remembers where it went and later rewrites it in place. Stripe
 * poses are stored as 16 doubles right after a stripe chunk's header, followed by
 * m_extraValueCount floats. The virtual methods here refuse or do nothing until a derived class
 * replaces them.
 */
#include "CQV_RWFile.h"

#include "Files.h"
#include "ScanBytes.h"
#include "Text.h"

XELTO_IMPLEMENT_SERIAL(CQV_RWFile, CQV_File, 1 | platform::VersionableSchema)

CQV_RWFile::CQV_RWFile() = default;

CQV_RWFile::CQV_RWFile(const std::wstring& name, CQV_ProgressSink* notifyWindow) : CQV_File(notifyWindow) {
  SetName(name);
}

CQV_RWFile::~CQV_RWFile() = default;

// The base class opens nothing and refuses every write.
bool CQV_RWFile::OpenFile(unsigned, int) { return false; }

bool CQV_RWFile::AddProfileStripe(std::unique_ptr<CQV_Stripe>, bool) { return false; }

bool CQV_RWFile::AddRawStripe(std::unique_ptr<CQV_Stripe>, bool) { return false; }

void CQV_RWFile::FreeStripes() {}

bool CQV_RWFile::BeginWrite() { return false; }

bool CQV_RWFile::EndWrite() { return false; }

bool CQV_RWFile::SaveAs(const std::wstring&, int) { return false; }

// With modeCreate the version is kept and only the signature is written. Otherwise the result is
// whether every chunk was read, and the stripe list frees its extra storage in both cases.
bool CQV_RWFile::OpenRawFile(unsigned flags, int callerValue, int kind, std::uint16_t version) {
  if (flags & modeCreate) {
    if (!CQV_File::OpenFile(flags, callerValue)) return false;
    m_version = version;
    return WriteSignature(MakeSignature(kind, version));
  }
  if (!OpenWithoutView()) return false;
  m_callerValue = callerValue;
  const bool complete = ReadChunks();
  if (m_listStripe) m_listStripe->FreeExtra();
  return complete;
}

// The file moved with the document: its bare name is tried in the current
// folder; when that fails too the stored name is kept.
void CQV_RWFile::ReopenFromArchive() {
  if (platform::FileExists(GetPath())) {
    OpenFile(0);
    return;
  }
  // Kept so the old name can be put back if the bare name fails too.
  const CQV_String stored = m_name;
  SetName(platform::Utf8ToWide(platform::FileName(GetPath())));
  if (platform::FileExists(GetPath()) && OpenFile(0)) return;
  CloseFile();
  m_name = stored;
}

void CQV_RWFile::ResetContents() {
  m_listStripe.reset();
  m_boundingBox.reset();
  m_pointTotal = m_stripeTotal = 0;
  // -1 marks the header block as not yet written, so the next WriteBlock appends it.
  m_headerOffset = -1;
  m_headerLength = 0;
  // Six extra values per stripe until a header says otherwise.
  m_extraValueCount = 6;
}

// A negative offset or unreadable bytes give a default matrix. The 16 doubles follow the chunk
// header, 8 bytes each.
CQV_Matrix CQV_RWFile::LoadStripeMatrix(std::int64_t chunkOffset) const {
  std::vector<std::uint8_t> scratch;
  const std::span<const std::uint8_t> pose =
      chunkOffset < 0 ? std::span<const std::uint8_t>()
                      : GetBytes(static_cast<std::uint64_t>(chunkOffset) + kChunkHeaderSize, kPoseSize, scratch);
  if (pose.empty()) return CQV_Matrix();
  double elements[16];
  for (int i = 0; i < 16; ++i) elements[i] = scanbytes::Load<double>(pose.data() + 8 * i);
  return CQV_Matrix(elements);
}

void CQV_RWFile::AppendStripeStart(std::vector<std::uint8_t>& payload, const CQV_Matrix& pose,
                                   std::span<const float> extraValues) const {
  // Exactly m_extraValueCount floats follow the pose: missing values are padded with 0 and extra
  // ones are dropped, so every stripe chunk has the same fixed size.
  for (int i = 0; i < 16; ++i) scanbytes::Append(payload, pose[i]);
  for (std::size_t k = 0; k < m_extraValueCount; ++k)
    scanbytes::Append(payload, k < extraValues.size() ? extraValues[k] : 0.0f);
}

bool CQV_RWFile::WriteChunk(std::uint16_t type, const std::vector<std::uint8_t>& payload) {
  // The chunk header holds the length in 32 bits, so a longer payload is refused.
  if (payload.size() > UINT32_MAX) return Fail(GetPath() + ": block too long");
  return WriteChunkHeader(type, static_cast<std::uint32_t>(payload.size())) && WriteBytes(payload.data(), payload.size());
}

void CQV_RWFile::SerializeReopening(platform::Archive& archive, std::uint16_t written, std::uint16_t oldest) {
  CQV_File::Serialize(archive);
  if (archive.IsStoring()) {
    archive << written;
    return;
  }
  std::uint16_t version = 0;
  archive >> version;
  // The file is reopened only when the stored version lies between oldest and written inclusive;
  // other versions keep the state read by the base class.
  if (version >= oldest && version <= written) ReopenFromArchive();
}

// The first call appends a chunk and records where its payload starts, which is the write position
// minus the payload size. Later calls overwrite those bytes in place and must keep the same
// length.
bool CQV_RWFile::WriteBlock(std::uint16_t type, const std::vector<std::uint8_t>& payload, std::int64_t& offset,
                            std::size_t& length) {
  if (offset >= 0) {
    if (payload.size() != length)
      return Fail(GetPath() + ": block " + platform::FormatInt(type) + " changed its length since it was written");
    return WriteBytesAt(static_cast<std::uint64_t>(offset), payload.data(), payload.size());
  }
  if (!WriteChunk(type, payload)) return false;
  offset = static_cast<std::int64_t>(GetWritePosition() - payload.size());
  length = payload.size();
  return true;
}
