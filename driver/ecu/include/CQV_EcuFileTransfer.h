// The file-transfer part of the unit connection: one upload (a host file or
// bytes in memory to the unit's disk) or one fetch (a unit file to the host)
// at a time, prepared by the unit connection and completed by the decoder
// when the unit's reply comes. A fetched file replaces the local file only
// once it has arrived whole; until then the local file stays as it was.
#pragma once

#include "Files.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CQV_EcuLink;

class CQV_EcuFileTransfer {
 public:
  // Pieces of a file upload, and the wait for the socket before each.
  static constexpr std::size_t kPieceSize = 512;
  static constexpr std::uint32_t kWritableWaitMs = 10000;
  // Fetched bytes are read in pieces of at most this many.
  static constexpr std::size_t kFetchPieceSize = 4096;

  explicit CQV_EcuFileTransfer(CQV_EcuLink& link);
  ~CQV_EcuFileTransfer();
  CQV_EcuFileTransfer(const CQV_EcuFileTransfer&) = delete;
  CQV_EcuFileTransfer& operator=(const CQV_EcuFileTransfer&) = delete;

  // Each preparation first abandons a transfer still prepared (its reply
  // never came). An upload of a file answers the length to announce, none
  // when the file cannot be opened or is 4 GiB or more.
  std::optional<std::uint32_t> PrepareUpload(const std::string& localPath, const std::string& remoteName);
  // False when the buffer is 4 GiB or more.
  bool PrepareUploadBuffer(const void* data, std::size_t length, const std::string& remoteName);
  // False when the local file cannot be created.
  bool PrepareFetch(const std::string& localPath, const std::string& remoteName);
  // Drops what is prepared; a fetch leaves the local file as it was.
  void Abandon();

  // Reply 200 (a status byte): with an upload prepared and status 0, sends
  // the bytes raw; any other status ends the upload. Ignored when no upload
  // is prepared.
  void OnUploadReply();
  // Reply 201 (status byte, 32-bit length, the bytes when the status is 0):
  // writes the file of the prepared fetch; without one the bytes are read
  // and dropped.
  void OnFetchReply();

  bool IsIdle() const { return m_kind == Kind::None; }
  // Whether the last transfer that ended went through whole.
  bool LastSucceeded() const { return m_lastSucceeded; }
  const std::string& RemoteName() const { return m_remoteName; }

 private:
  enum class Kind { None, UploadFile, UploadBuffer, Fetch };
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  bool SendFilePieces();
  bool ReceiveFile(std::uint32_t length);
  void Finish(bool succeeded);

  CQV_EcuLink& m_link;
  Kind m_kind = Kind::None;
  std::string m_remoteName;
  std::string m_localPath;
  std::vector<std::uint8_t> m_uploadBuffer;
  std::unique_ptr<std::FILE, FileCloser> m_uploadFile;
  platform::AtomicFileWriter m_fetchFile;
  bool m_lastSucceeded = false;
};
