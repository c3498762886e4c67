#include "CQV_CmdManager.h"

#include "Text.h"

#include <algorithm>
#include <limits>

namespace {

constexpr const wchar_t* kBlanks = L" \t\r\n";
// The command that receives acquisition data and, besides the current
// command, sensor events.
constexpr const wchar_t* kVideoSetupCommand = L"ScannerVideoSetup";

std::wstring Trim(const std::wstring& text) {
  std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::wstring::npos) return {};
  std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

std::wstring TrimLeft(const std::wstring& text) {
  std::size_t first = text.find_first_not_of(kBlanks);
  return first == std::wstring::npos ? std::wstring() : text.substr(first);
}

// Whole-token parses: a token such as "3.x" or "12abc" is text, not a number.
bool TokenToDouble(const std::wstring& token, double& value) {
  return platform::ParseDouble(platform::WideToUtf8(token), value);
}

bool TokenToInt(const std::wstring& token, std::int32_t& value) {
  std::int64_t wide = 0;
  if (!platform::ParseInt(platform::WideToUtf8(token), wide)) return false;
  if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  value = static_cast<std::int32_t>(wide);
  return true;
}

}  // namespace

CQV_CmdManager::CQV_CmdManager() = default;

CQV_CmdManager::~CQV_CmdManager() {
  if (m_pLastRun != nullptr) m_pLastRun->Cancel();
  for (platform::Serializable* object : m_listCmd) static_cast<CQV_Cmd*>(object)->Close();
  m_listCmd.RemoveAll();
}

CQV_Cmd* CQV_CmdManager::AddCommand(CQV_Cmd* command) {
  if (command == nullptr) return nullptr;
  command->SetOwner(this);
  m_listCmd.AddTail(command);
  return command;
}

void CQV_CmdManager::EndCurrentCommand() {
  if (m_pCurrentCmd == nullptr || m_pCurrentCmd->IsRunning()) return;
  m_pCurrentCmd->Cancel();
  m_pCurrentCmd = nullptr;
}

bool CQV_CmdManager::CanCloseAll() {
  for (platform::Serializable* object : m_listCmd) {
    if (!static_cast<CQV_Cmd*>(object)->CanClose()) return false;
  }
  return true;
}

CQV_Cmd* CQV_CmdManager::FindCommand(std::wstring_view name) const {
  for (platform::Serializable* object : m_listCmd) {
    auto* command = static_cast<CQV_Cmd*>(object);
    if (platform::EqualsNoCase(command->GetName(), name)) return command;
  }
  return nullptr;
}

void CQV_CmdManager::StripDoubleQuotes(std::wstring& text) { std::erase(text, L'"'); }

// The name is the longest prefix without a blank or "=". The rest, from the
// character that ended the name, is split at ";". A double quote opens a
// section that runs to the next double quote (or the end of the line) and may
// hold ";": the text collected before it (without leading blanks) and the
// quoted text make one text argument, and the character after the closing
// quote is skipped. Every other token is trimmed and typed: with a "." it is
// a number, else an integer (also stored as a number), else a number, else
// text (double quotes removed). An empty last token is no argument. Records
// beyond the twentieth are not written.
std::wstring CQV_CmdManager::ParseCommandLine(const std::wstring& line) {
  m_nArgs = 0;
  m_args.fill(CQV_CmdArgument{});
  const std::size_t nameEnd = line.find_first_of(L" =");
  if (nameEnd == std::wstring::npos) return line;

  std::wstring token;
  for (std::size_t i = nameEnd; i < line.size(); ++i) {
    const wchar_t c = line[i];
    if (c == L'"') {
      const std::size_t close = line.find(L'"', i + 1);
      const std::size_t length = close == std::wstring::npos ? std::wstring::npos : close - i - 1;
      AddArgument(TrimLeft(token) + line.substr(i + 1, length), true);
      token.clear();
      if (close == std::wstring::npos) break;
      i = close + 1;  // skips the character after the closing quote
    } else if (c == L';') {
      AddArgument(token, false);
      token.clear();
    } else {
      token += c;
    }
  }
  if (!Trim(token).empty()) AddArgument(token, false);
  return line.substr(0, nameEnd);
}

void CQV_CmdManager::AddArgument(const std::wstring& token, bool quoted) {
  if (m_nArgs >= kMaxArguments) return;
  CQV_CmdArgument& argument = m_args[static_cast<std::size_t>(m_nArgs++)];
  std::wstring text = quoted ? token : Trim(token);
  if (!quoted) {
    if (text.find(L'.') != std::wstring::npos) {
      if (TokenToDouble(text, argument.m_dValue)) return;
    } else if (TokenToInt(text, argument.m_nValue)) {
      argument.m_dValue = argument.m_nValue;
      return;
    } else if (TokenToDouble(text, argument.m_dValue)) {
      return;
    }
  }
  StripDoubleQuotes(text);
  argument.m_strValue = std::move(text);
}

int CQV_CmdManager::RunCommandLine(const std::wstring& line) {
  CQV_Cmd* command = FindCommand(ParseCommandLine(line));
  if (command == nullptr) return 0;
  command->SetParameters(line);
  EndCurrentCommand();
  if (m_pCurrentCmd == nullptr || !m_pCurrentCmd->IsRunning()) m_pCurrentCmd = command;
  m_pLastRun = command;
  if (command->HasDialog()) m_pLastDialogCmd = command;
  return command->Execute(GetArguments());
}

void CQV_CmdManager::ForwardAcquisition(void* data, int type) {
  CQV_Cmd* videoSetup = FindCommand(kVideoSetupCommand);
  if (videoSetup != nullptr && videoSetup->IsDialogVisible()) videoSetup->OnAcquisition(data, type);
}

void CQV_CmdManager::BroadcastSensorEvent(int code, int value) {
  if (m_bEventGuard) return;
  m_bEventGuard = true;
  struct GuardReset {
    bool& guard;
    ~GuardReset() { guard = false; }
  } reset{m_bEventGuard};
  if (m_pCurrentCmd != nullptr && m_pCurrentCmd->IsDialogVisible()) m_pCurrentCmd->OnSensorEvent(code, value);
  CQV_Cmd* videoSetup = FindCommand(kVideoSetupCommand);
  if (videoSetup != nullptr && videoSetup != m_pCurrentCmd && videoSetup->IsDialogVisible()) {
    videoSetup->OnSensorEvent(code, value);
  }
}
