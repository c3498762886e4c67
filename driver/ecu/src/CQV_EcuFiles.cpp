// The unit connection's file commands and the camera image.
#include "CQV_Ecu.h"

#include "EcuFrames.h"
#include "Files.h"
#include "Text.h"

#include <vector>

using ecu::Frame;
using ecu::Key;

namespace {

constexpr std::uint8_t kUpload = 200;
constexpr std::uint8_t kFetch = 201;

// The camera image: a bitmap header with its palette, then the rows top first.
constexpr std::size_t kBitmapHeaderSize = 1078;
constexpr std::size_t kImageRows = 480;
constexpr std::size_t kImageColumns = 640;
constexpr std::size_t kImageSize = kBitmapHeaderSize + kImageRows * kImageColumns;  // 308278
// Where the images of the camera video mode go.
constexpr const char* kStreamedBitmap = "VIDEO.BMP";

void WriteName(platform::Archive& frame, const std::string& name) {
  frame << static_cast<std::uint8_t>(name.size());
  frame.Write(name.data(), name.size());
}

}  // namespace

bool CQV_Ecu::UploadFile(const std::string& localPath, std::wstring_view remoteName) {
  const std::string name = platform::WideToCp1252(remoteName);
  if (name.size() > kMaxRemoteNameLength || Refuses(kUpload, Refusal::Silent)) return false;
  const std::optional<std::uint32_t> length = m_fileTransfer.PrepareUpload(localPath, name);
  return length && RunUpload(*length, name);
}

bool CQV_Ecu::UploadBuffer(const void* data, std::size_t length, std::wstring_view remoteName) {
  const std::string name = platform::WideToCp1252(remoteName);
  if (name.size() > kMaxRemoteNameLength || Refuses(kUpload, Refusal::Silent)) return false;
  return m_fileTransfer.PrepareUploadBuffer(data, length, name) &&
         RunUpload(static_cast<std::uint32_t>(length), name);
}

bool CQV_Ecu::RunUpload(std::uint32_t length, const std::string& remoteName) {
  platform::Archive frame = Frame(kUpload);
  frame << std::uint8_t{1};
  WriteName(frame, remoteName);
  frame << length;
  // The decoder sends the bytes when the unit accepts, before the wait ends.
  return RunCommand(frame, Key(kUpload), 10000, Refusal::Silent) == Outcome::Acknowledged &&
         m_fileTransfer.IsIdle() && m_fileTransfer.LastSucceeded();
}

bool CQV_Ecu::FetchFile(const std::string& localPath, std::wstring_view remoteName) {
  const std::string name = platform::WideToCp1252(remoteName);
  if (name.size() > kMaxRemoteNameLength || !m_link.IsConnected() || !m_fileTransfer.PrepareFetch(localPath, name))
    return false;
  platform::Archive frame = Frame(kFetch);
  WriteName(frame, name);
  SendCommand(frame);
  return true;
}

void CQV_Ecu::SaveVideoBitmap() {
  std::vector<std::uint8_t> image(kImageSize);
  std::size_t received = 0;
  m_link.ReadBytes(image.data(), received, image.size());
  if (received != image.size()) return;
  // The file is bottom-up: the header as received, then the last row first.
  platform::AtomicFileWriter file;
  bool written = file.Open(m_bitmapPath.empty() ? kStreamedBitmap : m_bitmapPath) &&
                 file.Write(image.data(), kBitmapHeaderSize);
  for (std::size_t row = kImageRows; written && row-- > 0;)
    written = file.Write(image.data() + kBitmapHeaderSize + row * kImageColumns, kImageColumns);
  if (!written || !file.Commit()) Trace(L"Erreur d'écriture");
}
