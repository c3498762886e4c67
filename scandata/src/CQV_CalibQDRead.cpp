// Loading a calibration file and the current-calibration setting.
#include <algorithm>

#include "CQV_CalibQD.h"
#include "CQV_CalibSettings.h"
#include "CalibFileParser.h"
#include "CalibStrings.h"
#include "Files.h"
#include "MessageBox.h"
#include "StringTable.h"
#include "Text.h"

namespace {

// Far above any real calibration (a full camera grid in the text form is a
// few tens of megabytes); a larger file is refused before it is read.
constexpr std::uint64_t kMaxCalibFileBytes = 256ull << 20;

// The file a calibration name designates: a name with a directory part (a
// drive alone does not count) is used as given; a bare name lies in the
// "Calibration" folder of the hardware folder, the folder and the file being
// found without regard to case.
std::string CalibrationPath(const std::wstring& name) {
  std::string given = platform::WideToUtf8(name);
  const std::string directory = platform::SplitPath(given).directory;
  if (std::any_of(directory.begin(), directory.end(), platform::IsPathSeparator)) {
    std::replace(given.begin(), given.end(), '\\', '/');
    return given;
  }
  const std::string hardware = platform::WideToUtf8(CQV_CalibSettings::Current().GetHardWarePath());
  const std::string relative = platform::JoinPath("CALIBRATION", given);
  const std::optional<std::string> found =
      platform::ResolveNoCase(hardware.empty() ? "." : hardware, relative);
  return found ? *found : platform::JoinPath(hardware, relative);
}

void ShowCalibError(const std::wstring& text) {
  platform::ShowMessageBox(text, L"", platform::MB_OK | platform::MB_ICONERROR);
}

}  // namespace

bool CQV_CalibQD::Read(const std::wstring& name, bool showMessages) {
  const std::string path = CalibrationPath(name);
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!platform::ReadWholeFile(path, bytes, kMaxCalibFileBytes, &error)) {
    if (showMessages) ShowCalibError(platform::Utf8ToWide(error));
    return false;
  }
  CalibContents contents;
  const CalibParseResult result = CalibFileParser::Parse(bytes, contents);
  if (result == CalibParseResult::Ok) {
    Commit(std::move(contents), name);
    return true;
  }
  if (showMessages && result != CalibParseResult::Unreadable) {
    RegisterCalibStrings();
    if (result == CalibParseResult::UnknownSensor)
      ShowCalibError(platform::LoadString(IDS_CALIB_UNKNOWN_SENSOR));
    else
      ShowCalibError(platform::FormatMessage(platform::LoadString(IDS_CALIB_FILE_NOT_VALID), path));
  }
  return false;
}

// A file without dates (text form, version 1) keeps the dates of before.
void CQV_CalibQD::Commit(CalibContents&& contents, const std::wstring& name) {
  if (!contents.hasDates) {
    contents.firstDate = m_contents.firstDate;
    contents.secondDate = m_contents.secondDate;
  }
  m_contents = std::move(contents);
  m_fileName = name;
  ComputeBounds();
  ComputeCorners();
}

void CQV_CalibQD::SetContents(CalibContents&& contents) { Commit(std::move(contents), m_fileName); }

bool CQV_CalibQD::GetCurrentName(std::wstring& name) {
  m_fileName = CQV_CalibSettings::Current().GetCurrentMire();
  if (m_fileName.empty()) return false;
  m_currentName = m_fileName;
  name = m_fileName;
  return true;
}

#ifdef XELTO_DRIVER_BUILD
bool CQV_CalibQD::StoreCurrentName() {
  return !m_fileName.empty() && CQV_CalibSettings::Current().SetCurrentMire(m_fileName);
}
#endif

CQV_CalibQD& GlobalCalibQD() {
  static CQV_CalibQD calibration;
  return calibration;
}
