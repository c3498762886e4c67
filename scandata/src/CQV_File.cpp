// CQV_File: attributes, reference frame, archive form and the factory of
// the file kinds.
#include "CQV_File.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "CQV_HOVFile.h"
#include "CQV_SNYFile.h"
#include "CQV_ZEBFile.h"
#include "MessageBox.h"
#include "StringTable.h"
#include "Text.h"

XELTO_IMPLEMENT_SERIAL(CQV_File, platform::Serializable, 4 | platform::VersionableSchema)

namespace {

// The loader accepts versions 1 to this value; the fields read depend on the version, as Serialize
// shows.
constexpr std::uint16_t kArchiveVersion = 4;
// Each tag fills the first 16 bytes of a signature, and the kind is found by comparing exactly
// these bytes.
constexpr std::size_t kTagSize = 16;

// The tags of the kinds, by kind number.
constexpr const char* kTags[] = {"HOV_____________", "TAZ_____________", "FACET___________",
                                 "MIRE____________", "SHEET___________", "MACHINE_________",
                                 "UNKNOWN_________", "SNY_____________"};

// The kinds that have a class, in the order their tags are compared.
struct KindClass {
  int kind;
  // Used for the error message when the class cannot be found, and as the name looked up by
  // FromName.
  const char* className;
};
// TAZ files are handled by the CQV_ZEBFile class; the first entry whose tag matches the file wins.
constexpr KindClass kKindClasses[] = {
    {CQV_File::kindHOV, "CQV_HOVFile"}, {CQV_File::kindTAZ, "CQV_ZEBFile"}, {CQV_File::kindSNY, "CQV_SNYFile"}};

// The class of a kind, found by its name; the TAZ, HOV and SNY classes are
// named here so that they are linked wherever CQV_File is.
const platform::RuntimeClass* ClassOfKind(const KindClass& entry) {
  if (entry.kind == CQV_File::kindTAZ) return XELTO_RUNTIME_CLASS(CQV_ZEBFile);
  if (entry.kind == CQV_File::kindHOV) return XELTO_RUNTIME_CLASS(CQV_HOVFile);
  if (entry.kind == CQV_File::kindSNY) return XELTO_RUNTIME_CLASS(CQV_SNYFile);
  // Reached for any kind other than the three handled above.
  return platform::RuntimeClass::FromName(entry.className);
}

std::unique_ptr<CQV_File> Refuse(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return nullptr;
}

// Checks that the class can be created and derives from CQV_File, then only names the new object
// and hands it the sink; nothing is opened here.
std::unique_ptr<CQV_File> CreateOfKind(const KindClass& entry, const std::wstring& name,
                                       CQV_ProgressSink* notifyWindow, std::string* error) {
  const platform::RuntimeClass* runtimeClass = ClassOfKind(entry);
  if (!runtimeClass || !runtimeClass->m_create || !runtimeClass->IsDerivedFrom(XELTO_RUNTIME_CLASS(CQV_File)))
    return Refuse(error, std::string("unknown kind: no ") + entry.className + " in this program");
  std::unique_ptr<CQV_File> file(static_cast<CQV_File*>(runtimeClass->m_create()));
  file->SetName(name);
  file->GetNotifyWindowRef() = notifyWindow;
  return file;
}

// The first bytes of a file (fewer when it is shorter); false with *reason
// set when it cannot be read.
bool ReadFileStart(const std::string& path, std::uint8_t* out, std::size_t size, std::size_t& got,
                   std::string& reason) {
  // Reads until size bytes arrive or end of file, retrying reads interrupted by a signal. Ending
  // early is still success, with got below size; any other read error closes the descriptor and
  // returns its message.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  got = 0;
  while (fd >= 0 && got < size) {
    const ssize_t n = ::read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) break;
      const int code = errno;
      ::close(fd);
      reason = std::generic_category().message(code);
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  // When open failed the loop never ran, so errno still holds open's error.
  if (fd < 0) {
    reason = std::generic_category().message(errno);
    return false;
  }
  ::close(fd);
  return true;
}

// The comment without its first line feed and what follows it.
void CutAtLineFeed(std::wstring& comment) {
  // For example, "ab\ncd" becomes "ab".
  const std::size_t feed = comment.find(L'\n');
  if (feed != std::wstring::npos) comment.erase(feed);
}

}  // namespace

CQV_File::CQV_File(CQV_ProgressSink* notifyWindow) : m_notifyWindow(notifyWindow) {}

CQV_File::~CQV_File() { CloseReading(); }

// The tag goes into bytes 0 to 15, bytes 16 and 17 stay zero, and the version is stored low byte
// first in 18 and 19, so 0x0102 gives 0x02 then 0x01. A kind outside the table gets the UNKNOWN
// tag.
CQV_File::Signature CQV_File::MakeSignature(int kind, std::uint16_t version) {
  Signature signature{};
  const bool known = kind >= 0 && kind < static_cast<int>(std::size(kTags));
  std::memcpy(signature.data(), kTags[known ? kind : kindUNKNOWN], kTagSize);
  signature[18] = static_cast<std::uint8_t>(version & 0xFF);
  signature[19] = static_cast<std::uint8_t>(version >> 8);
  return signature;
}

// For a path that does not exist, an object of the requested kind is made so that it can be
// written. For an existing file, the kind comes from its tag and the kind argument is ignored. A
// file shorter than a signature is refused as unknown. Only a read failure shows a message box.
std::unique_ptr<CQV_File> CQV_File::OpenScanFile(const std::wstring& name, CQV_ProgressSink* notifyWindow,
                                                 int kind, std::string* error) {
  const std::string path = PathOf(name);
  if (!platform::FileExists(path)) {
    for (const KindClass& entry : kKindClasses)
      if (entry.kind == kind) return CreateOfKind(entry, name, notifyWindow, error);
    return Refuse(error, "unknown kind " + platform::FormatInt(kind));
  }
  Signature signature{};
  std::size_t got = 0;
  std::string reason;
  if (!ReadFileStart(path, signature.data(), signature.size(), got, reason)) {
    platform::ShowMessageBox(platform::FormatMessage(L"%s could not be read: %s", name, reason), L"",
                             platform::MB_OK | platform::MB_ICONERROR);
    return Refuse(error, path + ": " + reason);
  }
  if (got == signature.size()) {
    for (const KindClass& entry : kKindClasses)
      if (std::memcmp(signature.data(), kTags[entry.kind], kTagSize) == 0)
        return CreateOfKind(entry, name, notifyWindow, error);
  }
  return Refuse(error, path + ": unknown kind of scan file");
}

// Stored fields in order: version, colour, name, attribute 1, attribute 2, comment, reference
// object.
void CQV_File::Serialize(platform::Archive& archive) {
  if (archive.IsStoring()) {
    archive << kArchiveVersion << static_cast<std::int32_t>(m_color);
    archive.WriteString(m_name);
    archive << static_cast<std::int32_t>(m_attribute1) << static_cast<std::int32_t>(m_attribute2);
    archive.WriteString(m_comment);
    archive.WriteObject(m_reference.get());
    return;
  }
  std::uint16_t version = 0;
  archive >> version;
  // An unknown version clears only the name and reads nothing more.
  if (version < 1 || version > kArchiveVersion) {
    m_name.clear();
    return;
  }
  std::int32_t color = 0;
  std::int32_t attribute1 = 0;
  std::int32_t attribute2 = 0;
  archive >> color;
  std::wstring name = archive.ReadString();
  archive >> attribute1;
  // An object of the first form that nothing uses any more.
  if (version == 1) archive.SkipObject();
  archive >> attribute2;
  // Versions 1 and 2 have no comment, so the current one is kept; the reference is read only for
  // version 4, and an earlier version keeps the current reference.
  std::wstring comment = version >= 3 ? archive.ReadString() : m_comment;
  std::unique_ptr<CQV_Reference> reference;
  if (version == 4)
    reference.reset(static_cast<CQV_Reference*>(archive.ReadOwnedObject(XELTO_RUNTIME_CLASS(CQV_Reference))));
  m_color = static_cast<std::uint32_t>(color);
  m_name = CQV_String(std::move(name));
  m_attribute1 = attribute1;
  m_attribute2 = attribute2;
  m_comment = std::move(comment);
  if (version == 4) m_reference = std::move(reference);
}

// Status when a frame replaces an existing one: 0 for the same name and matrix, 1 for the same
// name and a new matrix, 2 for a new name and the same matrix, 3 for both new. Adding or removing
// a frame gives 3, and an equal frame gives 0. The comment is rewritten even then. Example: "Scan
// A" with no frame plus F1 gives "Scan A & F1", then F2 gives "Scan A & F1\nF2", and F3 replaces
// the last line.
bool CQV_File::SetReference(const CQV_Reference* frame, int* status) {
  if (status) *status = 0;
  const bool hadFrame = m_reference != nullptr;
  if (!frame) {
    CutAtLineFeed(m_comment);
    if (!hadFrame) return false;
    m_reference.reset();
    if (status) *status = 3;
    ResetBoundingBoxes();
    return true;
  }
  bool changed = true;
  if (!hadFrame) {
    if (status) *status = 3;
    m_reference = std::make_unique<CQV_Reference>(*frame);
  } else if (*frame == *m_reference) {
    changed = false;
  } else {
    if (status) {
      const bool sameName = frame->m_name == m_reference->m_name;
      const bool sameMatrix = frame->IsEqual(*m_reference);
      *status = sameName ? (sameMatrix ? 0 : 1) : (sameMatrix ? 2 : 3);
    }
    m_reference = std::make_unique<CQV_Reference>(*frame);
  }
  if (!m_comment.empty() && !hadFrame) {
    m_comment += L" & " + frame->m_name;
  } else {
    CutAtLineFeed(m_comment);
    m_comment += L"\n" + frame->m_name;
  }
  if (!changed) return false;
  ResetBoundingBoxes();
  return true;
}

// Drops the frame without touching the comment or the bounding boxes.
bool CQV_File::DeleteReference() {
  m_reference.reset();
  return false;
}

void CQV_File::SetDrawingParameters(const _S_drawing_parameters& parameters) {
  m_drawingParameters = parameters;
  // Only the stripe boxes are reset here; the file's own box is left as it is.
  if (m_listStripe) m_listStripe->ResetBoundingBoxes();
}

void CQV_File::ResetBoundingBoxes() {
  m_boundingBox.reset();
  if (m_listStripe) m_listStripe->ResetBoundingBoxes();
}

bool CQV_File::Commit() { return true; }

const CQV_BoundingBox* CQV_File::GetBoundingBox() { return m_boundingBox.get(); }

// The sink is told only while it exists and is visible.
void CQV_File::NotifyStripeRead(std::int64_t stripe) const {
  if (m_notifyWindow && m_notifyWindow->IsVisible()) m_notifyWindow->OnStripeRead(stripe);
}

// Stores the reason for GetLastError and always returns false so callers can return it directly.
bool CQV_File::Fail(const std::string& reason) {
  m_lastError = reason;
  return false;
}
