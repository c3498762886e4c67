// The unit's disk seen from the host: uploads, fetches, the program update
// check and the unit's own trace file.

#include "ControlUnit.h"
#include "Text.h"

namespace ecusim {
namespace {

constexpr std::uint32_t kMaxUploadBytes = 64u << 20;
constexpr std::uint8_t kFileOk = 0;
constexpr std::uint8_t kFileRefused = 1;
constexpr const char* kTracePath = "C:\\Trace.txt";
constexpr std::size_t kTraceLines = 1000;

std::string ReadName(platform::Archive& in) {
  std::uint8_t length = 0;
  in >> length;
  std::string name(length, '\0');
  in.Read(name.data(), length);
  return name;
}

std::vector<std::string> Lines(const std::vector<std::uint8_t>& content) {
  std::vector<std::string> lines(1);
  for (std::uint8_t b : content) {
    if (b == '\n') lines.emplace_back();
    else if (b != '\r') lines.back() += static_cast<char>(b);
  }
  return lines;
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool EndsWithNoCase(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         platform::EqualsNoCaseAscii(std::string_view(s).substr(s.size() - suffix.size()), suffix);
}

}  // namespace

bool ControlUnit::HandleFiles(std::uint8_t code, platform::Archive& in, UnitOutput& out) {
  switch (code) {
    case FAIREMISEAJOURVERSIONECU: {
      // An update is wanted when the offered program is not the one the loop runs.
      const std::string offered = ReadName(in);
      platform::Archive reply = Reply(code);
      reply << !platform::EqualsNoCaseAscii(offered, InstalledProgram());
      Emit(out, reply);
      return true;
    }
    case C_DOS_TRANSFIC: BeginUpload(in, out); return true;
    case C_DOS_RECUPFIC: ReplyFile(ReadName(in), out); return true;
    default: return false;
  }
}

// [1, name, 32-bit length]; the raw bytes follow once the unit has accepted.
void ControlUnit::BeginUpload(platform::Archive& in, UnitOutput& out) {
  in.Skip(1);
  const std::string name = ReadName(in);
  std::uint32_t length = 0;
  in >> length;
  const bool accepted = !name.empty() && length <= kMaxUploadBytes;
  platform::Archive reply = Reply(C_DOS_TRANSFIC);
  reply << (accepted ? kFileOk : kFileRefused);
  Emit(out, reply);
  if (!accepted) {
    Trace("upload of \"" + name + "\" (" + std::to_string(length) + " bytes) refused");
    return;
  }
  if (length == 0) {
    m_disk.Put(name, VirtualDisk::Bytes());
    return;
  }
  // The buffer grows with the bytes that arrive, not with the length claimed.
  m_upload = Upload{name, {}, length};
}

// Status, 32-bit length and the bytes; a missing file is refused with length 0.
void ControlUnit::ReplyFile(const std::string& name, UnitOutput& out) {
  std::optional<VirtualDisk::Bytes> content;
  if (platform::EqualsNoCaseAscii(name, kTracePath)) {
    const std::string text = TraceText();
    content = VirtualDisk::Bytes(text.begin(), text.end());
  } else {
    content = m_disk.Get(name);
  }
  platform::Archive reply = Reply(C_DOS_RECUPFIC);
  if (!content) {
    Trace("fetch of \"" + name + "\" refused: no such file");
    reply << kFileRefused << std::uint32_t(0);
  } else {
    reply << kFileOk << std::uint32_t(content->size());
    reply.Write(content->data(), content->size());
  }
  Emit(out, reply);
}

// The program that "C:\EXEC.BAT" runs: its first line naming an ".EXE".
std::string ControlUnit::InstalledProgram() const {
  const auto exec = m_disk.Get("C:\\EXEC.BAT");
  if (!exec) return {};
  for (const std::string& line : Lines(*exec)) {
    const std::string t = Trim(line);
    if (EndsWithNoCase(t, ".EXE")) return t;
  }
  return {};
}

// "C:\EXEC2.BAT" starts the machine-driver program in its running form (the
// program's path alone, without the " D" of the installation form), and the
// program is on the disk.
bool ControlUnit::MachineDriverInstalled() const {
  const auto exec2 = m_disk.Get("C:\\EXEC2.BAT");
  if (!exec2) return false;
  const std::string program = Trim(Lines(*exec2).front());
  return EndsWithNoCase(program, ".EXE") && m_disk.Exists(program);
}

// One line per request received, the latest kTraceLines.
std::string ControlUnit::TraceText() const {
  const std::vector<LoggedRequest> requests = m_log.Snapshot();
  const std::size_t first = requests.size() > kTraceLines ? requests.size() - kTraceLines : 0;
  std::string text;
  for (std::size_t i = first; i < requests.size(); ++i) {
    const double seconds = std::chrono::duration<double>(requests[i].time - m_started).count();
    text += platform::FormatDouble(seconds, 3, 'f') + " request " + std::to_string(requests[i].Code()) +
            ", " + std::to_string(requests[i].bytes.size()) + " bytes" +
            (requests[i].understood ? "" : ", not understood") + "\r\n";
  }
  return text;
}

}  // namespace ecusim
