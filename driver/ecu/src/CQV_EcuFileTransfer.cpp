/*
 * Handles at most one pending transfer with the unit over the shared link: an upload from a file,
 * an upload from a memory buffer, or a fetch into a local file. Each Prepare call first abandons
 * whatever was pending. The decoder calls OnUploadReply for reply 200 and OnFetchReply for reply
 * 201. These read the status, move the data and call Finish, which clears the transfer and keeps
 * the result in m_lastSucceeded.
 */
#include "CQV_EcuFileTransfer.h"

#include "CQV_EcuLink.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Every size must stay below the 32-bit maximum, so that a file's size fits the unsigned 32-bit
// value returned.
constexpr std::uint64_t kMaxTransferBytes = std::numeric_limits<std::uint32_t>::max();

}  // namespace

CQV_EcuFileTransfer::CQV_EcuFileTransfer(CQV_EcuLink& link) : m_link(link) {}

CQV_EcuFileTransfer::~CQV_EcuFileTransfer() = default;

std::optional<std::uint32_t> CQV_EcuFileTransfer::PrepareUpload(const std::string& localPath,
                                                                 const std::string& remoteName) {
  Abandon();
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(localPath.c_str(), "rb"));
  struct stat info {};
  // Only a file that opens and is a regular file is accepted.
  if (!file || ::fstat(::fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) >= kMaxTransferBytes)
    return std::nullopt;
  m_kind = Kind::UploadFile;
  m_localPath = localPath;
  m_remoteName = remoteName;
  m_uploadFile = std::move(file);
  return static_cast<std::uint32_t>(info.st_size);
}

bool CQV_EcuFileTransfer::PrepareUploadBuffer(const void* data, std::size_t length, const std::string& remoteName) {
  Abandon();
  if (length >= kMaxTransferBytes) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  m_uploadBuffer.assign(bytes, bytes + length);
  m_kind = Kind::UploadBuffer;
  m_remoteName = remoteName;
  return true;
}

bool CQV_EcuFileTransfer::PrepareFetch(const std::string& localPath, const std::string& remoteName) {
  Abandon();
  if (!m_fetchFile.Open(localPath)) return false;
  m_kind = Kind::Fetch;
  m_localPath = localPath;
  m_remoteName = remoteName;
  return true;
}

// Closes the upload file, frees the buffer's memory, aborts any partly written fetch file and
// returns to no transfer.
void CQV_EcuFileTransfer::Abandon() {
  m_uploadFile.reset();
  m_uploadBuffer.clear();
  m_uploadBuffer.shrink_to_fit();
  m_fetchFile.Abort();
  m_kind = Kind::None;
}

void CQV_EcuFileTransfer::Finish(bool succeeded) {
  // A fetch succeeds only when its file is also committed.
  if (m_kind == Kind::Fetch) succeeded = succeeded && m_fetchFile.Commit();
  Abandon();
  m_lastSucceeded = succeeded;
}

void CQV_EcuFileTransfer::OnUploadReply() {
  std::uint8_t status = 0;
  if (!m_link.ReadByte(status)) return;
  // The status byte is read even when no upload is pending, so the stream stays in step.
  if (m_kind != Kind::UploadFile && m_kind != Kind::UploadBuffer) return;
  if (status != 0) {
    Finish(false);
  } else if (m_kind == Kind::UploadBuffer) {
    Finish(m_link.WaitWritable(kWritableWaitMs) &&
           m_link.Send(m_uploadBuffer.data(), m_uploadBuffer.size()) == static_cast<int>(m_uploadBuffer.size()));
  } else {
    Finish(SendFilePieces());
  }
}

bool CQV_EcuFileTransfer::SendFilePieces() {
  std::array<std::uint8_t, kPieceSize> piece{};
  for (;;) {
    const std::size_t n = std::fread(piece.data(), 1, piece.size(), m_uploadFile.get());
    // When fread returns 0 the loop ends: end of file means success and a read error means
    // failure.
    if (n == 0) return !std::ferror(m_uploadFile.get());
    if (!m_link.WaitWritable(kWritableWaitMs) || m_link.Send(piece.data(), n) != static_cast<int>(n)) return false;
  }
}

void CQV_EcuFileTransfer::OnFetchReply() {
  std::uint8_t status = 0;
  std::uint32_t length = 0;
  if (!m_link.ReadByte(status) || !m_link.ReadU32(length)) {
    if (m_kind == Kind::Fetch) Finish(false);
    return;
  }
  if (m_kind != Kind::Fetch) {
    // No fetch waits for these bytes: they are read so that the stream goes on.
    if (status == 0) m_link.SkipBytes(length);
    return;
  }
  Finish(status == 0 && ReceiveFile(length));
}

bool CQV_EcuFileTransfer::ReceiveFile(std::uint32_t length) {
  std::array<std::uint8_t, kFetchPieceSize> piece{};
  std::uint64_t remaining = length;
  while (remaining > 0) {
    // The file is read in pieces of at most kFetchPieceSize bytes, and a short read ends the
    // transfer as a failure.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, piece.size()));
    std::size_t received = 0;
    m_link.ReadBytes(piece.data(), received, wanted);
    // A failed write is remembered by the writer (the commit then refuses);
    // the rest of the file is still read so that the stream goes on.
    m_fetchFile.Write(piece.data(), received);
    if (received != wanted) return false;
    remaining -= received;
  }
  return true;
}
