// CQV_File: opening, reading the blocks, writing, closing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "CQV_File.h"
#include "MessageBox.h"
#include "ScanBytes.h"
#include "StringTable.h"
#include "Text.h"

using scanbytes::Load;

// Backslashes become slashes, so "a\\b.taz" gives "a/b.taz".
std::string CQV_File::PathOf(const std::wstring& name) {
  std::string path = platform::WideToUtf8(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Open means any one of the three: a mapped view, a plain descriptor, or a writer.
bool CQV_File::IsOpen() const { return m_view.IsOpen() || m_fd >= 0 || m_writer; }

// While writing, the length is the writer's size so far; otherwise it is the length fixed at
// opening.
std::uint64_t CQV_File::GetLength() const { return m_writer ? m_writer->Size() : m_mappedLength; }

std::string CQV_File::GetWritePath() const { return GetPath(); }

// Closes what was open and starts afresh; a bare name becomes a full path.
void CQV_File::BeginOpen(int callerValue) {
  // A write still open is abandoned: its target stays as it was.
  CloseReading();
  // Read position, length and last error all restart at zero, so nothing from an earlier file
  // carries over.
  m_writer.reset();
  m_callerValue = callerValue;
  m_readPosition = 0;
  m_mappedLength = 0;
  m_lastError.clear();
  const std::string path = GetPath();
  // A name with no '/' is made absolute against the current folder; if that folder cannot be
  // found, the name is kept as it is.
  if (!path.empty() && path.find('/') == std::string::npos) {
    std::error_code code;
    const std::filesystem::path folder = std::filesystem::current_path(code);
    if (!code) m_name = CQV_String(platform::Utf8ToWide(platform::JoinPath(folder.string(), path)));
  }
}

// Shows the reason to the user, then records it like any other failure.
bool CQV_File::ReportOpenFailure(const std::string& reason) {
  platform::ShowMessageBox(
      platform::FormatMessage(L"The file %s could not be opened: %s", std::wstring(m_name), reason), L"",
      platform::MB_OK);
  return Fail(reason);
}

// With modeCreate, a writer is opened on the write path and nothing is mapped or read. Otherwise
// the whole file is mapped writable and its signature read. A file shorter than a signature fails
// without a message box and with the view left open.
bool CQV_File::OpenFile(unsigned flags, int callerValue) {
  BeginOpen(callerValue);
  if (flags & modeCreate) {
    auto writer = std::make_unique<platform::AtomicFileWriter>();
    writer->SetFlushToDisk(m_flushToDisk);
    if (!writer->Open(GetWritePath())) return ReportOpenFailure(writer->Error());
    m_writer = std::move(writer);
    return true;
  }
  // The whole file mapped with its pages in place at once: neither a fault
  // per page as the blocks are read nor a copy of the bytes.
  if (!m_view.Open(GetPath(), platform::MappedFile::ReadWrite, platform::MappedFile::MapPopulated))
    return ReportOpenFailure(m_view.Error());
  m_mappedLength = m_view.Size();
  Signature signature;
  if (!ReadSignature(signature)) return Fail(GetPath() + ": shorter than a scan-file header");
  // The version sits in signature bytes 18 and 19, where MakeSignature puts it.
  m_version = Load<std::uint16_t>(signature.data() + 18);
  return true;
}

// Reads through pread on a descriptor instead of a mapping. Only regular files are accepted, and
// the length comes from fstat at opening.
bool CQV_File::OpenWithoutView() {
  BeginOpen(0);
  const std::string path = GetPath();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const std::string reason = fd < 0 ? std::generic_category().message(errno) : "not a regular file";
    if (fd >= 0) ::close(fd);
    return ReportOpenFailure(path + ": " + reason);
  }
  m_fd = fd;
  m_mappedLength = static_cast<std::uint64_t>(st.st_size);
  Signature signature;
  if (!ReadSignature(signature)) return Fail(path + ": shorter than a scan-file header");
  m_version = Load<std::uint16_t>(signature.data() + 18);
  return true;
}

// Maps read-only and reads no signature, so a caller that has no scan-file header, such as the DOJ
// preamble scan, parses the bytes itself.
bool CQV_File::OpenReadOnlyView() {
  BeginOpen(0);
  if (!m_view.Open(GetPath(), platform::MappedFile::ReadOnly, platform::MappedFile::CopyWhenSmall))
    return Fail(GetPath() + ": " + m_view.Error());
  m_mappedLength = m_view.Size();
  return true;
}

// A view that fails to close is recorded as an error, while the descriptor is always closed and
// marked -1.
bool CQV_File::CloseReading() {
  bool ok = true;
  if (m_view.IsOpen() && !m_view.Close()) ok = Fail(m_view.Error());
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  return ok;
}

bool CQV_File::CloseFile() {
  const bool readClosed = CloseReading();
  if (!m_writer) return readClosed;
  // The writer is moved out first, so after this call no writer remains whether the commit
  // succeeds or fails.
  const std::unique_ptr<platform::AtomicFileWriter> writer = std::move(m_writer);
  if (!writer->Commit()) return Fail(writer->Error());
  return true;
}

// Partial reads continue from where they stopped; reaching end of file before count bytes gives
// false.
bool CQV_File::ReadFromFile(std::uint64_t offset, std::size_t count, void* out) const {
  auto* bytes = static_cast<std::uint8_t*>(out);
  while (count > 0) {
    const ssize_t n = ::pread(m_fd, bytes, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

std::span<const std::uint8_t> CQV_File::GetBytes(std::uint64_t offset, std::size_t count,
                                                 std::vector<std::uint8_t>& scratch) const {
  // The test count > length - offset keeps offset + count from wrapping. A zero count also gives
  // an empty span, which every caller treats as failure.
  if (count == 0 || offset > m_mappedLength || count > m_mappedLength - offset) return {};
  if (m_view.IsOpen()) {
    // The view was taken at the opening: it holds m_mappedLength bytes.
    return {m_view.Data() + offset, count};
  }
  if (m_fd < 0) return {};
  // Without a view the bytes are copied into scratch, so the span stays valid only until scratch
  // is next changed.
  scratch.resize(count);
  if (!ReadFromFile(offset, count, scratch.data())) return {};
  return {scratch.data(), count};
}

bool CQV_File::ReadSignature(Signature& out) {
  std::vector<std::uint8_t> scratch;
  const std::span<const std::uint8_t> bytes = GetBytes(0, out.size(), scratch);
  if (bytes.empty()) return false;
  std::copy(bytes.begin(), bytes.end(), out.begin());
  // Block reading starts just after the signature.
  m_readPosition = out.size();
  return true;
}

// Each block is a header holding a 16-bit type and a 32-bit length at byte 2, followed by the
// payload. A type of 0 or above 254, a zero length, or a length past the end stops the loop with
// the position already past that header. So a zero header filling exactly the last bytes ends the
// file successfully, while fewer leftover bytes than a header fail the end check.
bool CQV_File::ReadChunks() {
  if (!m_view.IsOpen() && m_fd < 0) return Fail("the file is not open for reading");
  std::vector<std::uint8_t> scratch;
  while (m_readPosition <= m_mappedLength && m_mappedLength - m_readPosition >= kChunkHeaderSize) {
    const std::span<const std::uint8_t> head = GetBytes(m_readPosition, kChunkHeaderSize, scratch);
    if (head.empty()) return Fail(GetPath() + ": cannot read a block header");
    const auto type = Load<std::uint16_t>(head.data());
    const auto length = Load<std::uint32_t>(head.data() + 2);
    m_readPosition += kChunkHeaderSize;
    if (type == 0 || type > 254 || length == 0 || length > m_mappedLength - m_readPosition) break;
    const std::span<const std::uint8_t> payload = GetBytes(m_readPosition, length, scratch);
    if (payload.empty()) return Fail(GetPath() + ": cannot read a block");
    // Cleared so a handler that refuses without giving a reason can be told apart and given the
    // generic message.
    m_lastError.clear();
    const bool goOn = DispatchChunk(type, Chunk{m_readPosition, payload});
    // The position moves past the payload before the result is checked.
    m_readPosition += length;
    if (!goOn) {
      if (m_lastError.empty()) Fail(GetPath() + ": block of type " + platform::FormatInt(type) + " refused");
      return false;
    }
  }
  if (m_readPosition == m_mappedLength) return true;
  return Fail(GetPath() + ": the blocks do not end at the end of the file");
}

bool CQV_File::DispatchChunk(std::uint16_t type, const Chunk& chunk) {
  switch (type) {
    case chunkComment: return OnCommentChunk(chunk);
    case chunkZEBHeader: return OnZEBHeaderChunk(chunk);
    case chunkZEBStripe: return OnZEBStripeChunk(chunk);
    case chunkCrt: return OnCrtChunk(chunk);
    case chunkInfo: return OnInfoChunk(chunk);
    case chunkFusionGrid: return OnFusionGridChunk(chunk);
    case chunkHOVHeader: return OnHOVHeaderChunk(chunk);
    case chunkCalibration: return OnCalibrationChunk(chunk);
    case chunkHOVStripe: return OnHOVStripeChunk(chunk);
    case chunkSNYHeader: return OnSNYHeaderChunk(chunk);
    case chunkSNYStripe: return OnSNYStripeChunk(chunk);
    // Block types not listed are skipped.
    default: return true;
  }
}

bool CQV_File::OnCommentChunk(const Chunk& chunk) {
  const std::span<const std::uint8_t> bytes = chunk.payload;
  std::size_t end = 0;
  while (end + 1 < bytes.size() && (bytes[end] != 0 || bytes[end + 1] != 0)) end += 2;
  m_comment = platform::Utf16leToWide(bytes.data(), end);
  return true;
}

bool CQV_File::OnInfoChunk(const Chunk& chunk) {
  // Only a block of exactly kInfoBlockSize bytes is accepted.
  if (chunk.payload.size() != kInfoBlockSize) return Fail(GetPath() + ": info block not of 128 bytes");
  std::copy(chunk.payload.begin(), chunk.payload.end(), m_infoBlock.begin());
  return true;
}

// Kind-specific blocks are refused at this level, so a file kind that does not handle a block type
// stops reading at it.
bool CQV_File::OnZEBHeaderChunk(const Chunk&) { return false; }
bool CQV_File::OnZEBStripeChunk(const Chunk&) { return false; }
bool CQV_File::OnCrtChunk(const Chunk&) { return false; }
bool CQV_File::OnHOVHeaderChunk(const Chunk&) { return false; }
bool CQV_File::OnCalibrationChunk(const Chunk&) { return false; }
bool CQV_File::OnHOVStripeChunk(const Chunk&) { return false; }
bool CQV_File::OnFusionGridChunk(const Chunk&) { return false; }
bool CQV_File::OnSNYHeaderChunk(const Chunk&) { return false; }
bool CQV_File::OnSNYStripeChunk(const Chunk&) { return false; }

// Appends at the end of what has been written; with no open writer it only records the failure.
bool CQV_File::WriteBytes(const void* data, std::size_t size) {
  if (!m_writer) return Fail(GetPath() + ": not open for writing");
  if (!m_writer->Write(data, size)) return Fail(m_writer->Error());
  return true;
}

// Returns room for size bytes at the end of the output, or null with the error recorded.
std::uint8_t* CQV_File::ExtendWrite(std::size_t size) {
  if (!m_writer) {
    Fail(GetPath() + ": not open for writing");
    return nullptr;
  }
  std::uint8_t* room = m_writer->Extend(size);
  if (!room) Fail(m_writer->Error());
  return room;
}

// Overwrites bytes already written, for example a value known only once a later part is done.
bool CQV_File::WriteBytesAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (!m_writer) return Fail(GetPath() + ": not open for writing");
  if (!m_writer->WriteAt(offset, data, size)) return Fail(m_writer->Error());
  return true;
}

// The number of bytes written so far, which is also where the next block header goes; 0 when not
// writing.
std::uint64_t CQV_File::GetWritePosition() const { return m_writer ? m_writer->Size() : 0; }

bool CQV_File::WriteSignature(const Signature& signature) { return WriteBytes(signature.data(), signature.size()); }

// The same layout ReadChunks reads: type at byte 0, length at byte 2.
bool CQV_File::WriteChunkHeader(std::uint16_t type, std::uint32_t length) {
  std::uint8_t head[kChunkHeaderSize];
  scanbytes::Store(head, type);
  scanbytes::Store(head + 2, length);
  return WriteBytes(head, sizeof head);
}

// An empty text writes no block. Two zero bytes end the text, where OnCommentChunk stops: "AB"
// becomes 41 00 42 00 00 00 with length 6.
bool CQV_File::WriteCommentChunk(const std::wstring& text) {
  if (text.empty()) return true;
  std::string bytes = platform::WideToUtf16le(text);
  bytes.append(2, '\0');
  if (bytes.size() > UINT32_MAX) return Fail("comment too long for a block");
  return WriteChunkHeader(chunkComment, static_cast<std::uint32_t>(bytes.size())) &&
         WriteBytes(bytes.data(), bytes.size());
}

bool CQV_File::WriteInfoChunk(const InfoBlock& info) {
  // The copy is kept even if the write below fails.
  m_infoBlock = info;
  return WriteChunkHeader(chunkInfo, kInfoBlockSize) && WriteBytes(info.data(), info.size());
}
