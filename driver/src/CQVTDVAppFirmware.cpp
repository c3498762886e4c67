// The control unit's program: the firmware package beside the driver
// library, the regeneration of the unit's boot scripts and the upload of the
// package.
#include "CQVTDVApp.h"

#include "BootScripts.h"
#include "CQV_DialogInitEcu.h"
#include "CQV_Ecu.h"
#include "Clock.h"
#include "DriverStrings.h"
#include "EcuTrace.h"
#include "Files.h"
#include "MessageBox.h"
#include "MessagePump.h"
#include "PrivateTempFolder.h"
#include "StringTable.h"
#include "Text.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

// Pauses of the firmware steps, clock milliseconds.
constexpr std::uint32_t kFetchWaitMs = 1000;
constexpr std::uint32_t kAfterFileMs = 1000;
constexpr std::uint32_t kAfterExecMs = 100;
constexpr std::uint32_t kScriptRestartMs = 4000;
// After a firmware upload the unit gets 18 s to restart, against 4 s after a script rewrite.
constexpr std::uint32_t kFirmwareRestartMs = 18000;

// The regular files of a folder, sorted by name.
std::vector<std::filesystem::path> FilesOf(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // The error_code overloads end the listing on an unreadable folder or entry without throwing,
  // keeping what was gathered so far.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) files.push_back(it->path());
  }
  // Sorting by full path gives a stable order; FindEcuFirmware takes the last matching name in it.
  std::sort(files.begin(), files.end());
  return files;
}

// The first line of a text file; none when the file cannot be opened.
std::optional<std::wstring> FirstLine(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // At most kFirstLineBytes bytes are read; the gcount trim drops the unread zeros of a shorter
  // file.
  std::string bytes(kFirstLineBytes, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return FirstLineOf(bytes);
}

}  // namespace

// When several program files are present, the user is warned and the last by sorted name is
// chosen. Only its file name, not its folder, is returned.
bool CQVTDVApp::FindEcuFirmware(std::wstring& programFile) {
  std::vector<std::filesystem::path> programs;
  for (const std::filesystem::path& file : FilesOf(m_firmwareFolder)) {
    if (IsUnitProgramName(file.filename().string())) programs.push_back(file);
  }
  if (programs.empty()) return false;
  if (programs.size() > 1) {
    DoMessageBox(platform::FormatMessage(platform::LoadString(IDS_SEVERAL_ECU_RELEASES), m_firmwareFolder.string()),
                 platform::MB_OK | platform::MB_ICONWARNING);
  }
  programFile = platform::Utf8ToWide(programs.back().filename().string());
  return true;
}

void CQVTDVApp::WaitForFileTransfer() {
  // Without a unit or main window this returns at once, and the caller's idle check then decides.
  if (!m_pEcu || !m_pMainWnd) return;
  // The decoder completes the transfer when the unit's reply comes in.
  platform::MessagePump::Instance().RunFiltered(m_pMainWnd.data(), kFetchWaitMs,
                                                [this] { return !m_pEcu || m_pEcu->IsFileTransferIdle(); });
}

bool CQVTDVApp::FetchFirstLine(std::wstring_view remoteName, std::wstring& line) {
  platform::PrivateTempFolder folder("qvtdv");
  if (!folder.IsValid() || !m_pEcu) return false;
  const std::string local = folder.File("fetched.txt");
  if (!m_pEcu->FetchFile(local, remoteName)) return false;
  WaitForFileTransfer();
  // This is checked again because the wait can end with the unit gone or the transfer still
  // running. A failed or unfinished transfer gives false instead of reading a partial or absent
  // file.
  if (!m_pEcu || !m_pEcu->IsFileTransferIdle() || !m_pEcu->LastFileTransferSucceeded()) return false;
  const std::optional<std::wstring> first = FirstLine(local);
  if (!first) return false;
  line = *first;
  return true;
}

bool CQVTDVApp::IsAutoExecGenerated() {
  std::wstring line;
  // Only scripts whose first line is the generated marker get rewritten; scripts of any other
  // origin stay untouched.
  return FetchFirstLine(L"C:\\AutoExec.bat", line) && line == kGeneratedAutoExecMarker;
}

std::wstring CQVTDVApp::ReadFactoryLavoxName() {
  std::wstring line;
  // A failed fetch leaves the name empty, and the scripts are then built with an empty name.
  FetchFirstLine(L"C:\\CONFIG\\LAVOX.TXT", line);
  return line;
}

bool CQVTDVApp::UploadText(const std::wstring& text, std::wstring_view remoteName) {
  // The unit receives the text as Windows-1252 bytes.
  const std::string bytes = platform::WideToCp1252(text);
  return m_pEcu && m_pEcu->UploadBuffer(bytes.data(), bytes.size(), remoteName);
}

void CQVTDVApp::RegenerateBootScripts() {
  if (!IsAutoExecGenerated()) return;
  const std::wstring name = ReadFactoryLavoxName();
  EcuTrace(L"Nom du Lavox installé en fab sur l'ECU : --%s--\n", name);
  if (!name.empty() && !IsPlainProgramName(name)) {
    // Text from the unit goes into scripts the unit runs: only a plain
    // program name may.
    EcuTrace(L"Nom de programme refusé, les scripts de démarrage restent inchangés\n");
    return;
  }
  // The upload results are not checked. The connection is then closed so the unit restarts with
  // the new scripts.
  UploadText(BuildStartScript(name), L"C:\\AutoExec.bat");
  UploadText(BuildLoopScript(name), L"C:\\Loop.bat");
  CloseEcu();
  platform::SleepMilliseconds(kScriptRestartMs);
  // A failed connect deletes the new unit object, so IsConnected below is false and no release is
  // read.
  if (CreateEcu() && !m_pEcu->Connect()) DeleteEcu();
  if (IsConnected()) ReadRelease();
}

bool CQVTDVApp::UpdateEcuFirmware() {
  const std::vector<std::filesystem::path> files = FilesOf(m_firmwareFolder);
  // The window deletes itself once it is gone (its parent may go first).
  const QPointer<CQV_DialogInitEcu> progress = new CQV_DialogInitEcu(m_pMainWnd.data());
  // The range is the file count plus one: three files give four, run from position 1 by one step
  // per file. If Start fails the window is deleted and the guarded pointer turns null, so every
  // later progress call is skipped.
  if (!progress->Start(static_cast<int>(files.size()) + 1)) delete progress.data();
  if (progress) progress->SetPosition(1);
  for (const std::filesystem::path& file : files) {
    const std::string name = file.filename().string();
    // A file whose name UnitPathOf rejects is not sent, but it still advances the progress.
    if (const std::optional<std::wstring> unitPath = UnitPathOf(name)) {
      if (m_pEcu) m_pEcu->UploadFile(file.string(), *unitPath);
      platform::SleepMilliseconds(kAfterFileMs);
    } else {
      EcuTrace(L"Fichier du paquet ignoré, nom refusé : %s\n", platform::Utf8ToWide(name));
    }
    if (progress) progress->StepPosition();
  }
  std::wstring program;
  // EXEC.BAT is written only when a program file is found. Otherwise the upload still proceeds to
  // the restart.
  if (FindEcuFirmware(program)) UploadText(BuildExecScript(program), L"C:\\EXEC.BAT");
  platform::SleepMilliseconds(kAfterExecMs);
  CloseEcu();
  platform::SleepMilliseconds(kFirmwareRestartMs);
  if (progress) progress->ShowBitmap(CQV_DialogInitEcu::kSentBitmap);
  ReconnectUntilCancelled();
  if (progress) progress->DestroyWindow();
  // The result is whether the reconnection after the restart left the unit connected.
  return IsConnected();
}
