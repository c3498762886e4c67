/*
 * Builds the text of the batch scripts the driver writes to the unit, and checks names before they
 * reach those scripts or unit paths. IsUnitProgramName and UnitPathOf both go through
 * IsPlainProgramName. FirstLineOf turns a fetched file's bytes into one bounded line. The three
 * builders join fixed CR-LF lines with the given name, taken as it is. An empty factory name
 * selects the two fixed programs.
 */
#include "BootScripts.h"

#include "StringTable.h"
#include "Text.h"

#include <algorithm>

namespace {

constexpr std::size_t kMaxProgramName = 64;

constexpr std::wstring_view kStartScriptHead =
    L"REM Autoexec d'origine CoreModule\r\n@ECHO OFF\r\nLH C:\\DOS\\SMARTDRV.EXE\r\nPROMPT $p$g\r\n"
    L"PATH C:\\DOS\r\nSET TEMP=C:\\TMP\r\nMODE CON CODEPAGE PREPARE=((850) C:\\DOS\\EGA.CPI)\r\n"
    L"MODE CON CODEPAGE SELECT=850\r\nLH KEYB FR,,C:\\DOS\\KEYBOARD.SYS\r\nLH c:\\Dos\\Doskey\r\n\r\n"
    L"REM Pour Tavrel en mode normal\r\n\r\ndel preset.txt\r\ndel C:\\exec*.bat\r\ndel lavox*.exe\r\n"
    L"del tavrel.bit\r\n";

bool IsNameCharacter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
         c == L'-';
}

}  // namespace

bool IsPlainProgramName(std::wstring_view name) {
  if (name.empty() || name.size() > kMaxProgramName) return false;
  // A name like ".exe" or "lavox." is refused here, before the dots are counted.
  if (name.front() == L'.' || name.back() == L'.') return false;
  int dots = 0;
  for (wchar_t c : name) {
    if (c == L'.') {
      // The second dot fails at once, so "a.b" passes and "a.b.c" is refused.
      if (++dots > 1) return false;
    } else if (!IsNameCharacter(c)) {
      return false;
    }
  }
  return true;
}

std::wstring FirstLineOf(std::string_view bytes) {
  // Without a newline, find gives npos and min caps the slice at kFirstLineBytes (260). From
  // "ABC\r\nX", find gives 3, the line is "ABC\r", and the check below drops the '\r'. The final
  // substr keeps at most 259 characters.
  std::string_view line = bytes.substr(0, std::min(bytes.find('\n'), kFirstLineBytes));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return platform::Cp1252ToWide(line.substr(0, kMaxFirstLine));
}

bool IsUnitProgramName(std::string_view fileName) {
  const std::string name = platform::ToLowerAscii(fileName);
  // 9 is the length of "lavox.exe", the shortest name with both affixes. The affixes are tested on
  // the lowered copy; the plainness test runs on the original name decoded from UTF-8.
  return name.size() >= 9 && name.starts_with("lavox") && name.ends_with(".exe") &&
         IsPlainProgramName(platform::Utf8ToWide(fileName));
}

std::optional<std::wstring> UnitPathOf(std::string_view fileName) {
  const std::wstring name = platform::Utf8ToWide(fileName);
  if (!IsPlainProgramName(name)) return std::nullopt;
  // For example, "tavrel.bit" gives C:\tavrel.bit.
  return L"C:\\" + name;
}

std::wstring BuildStartScript(std::wstring_view factoryName) {
  std::wstring script(kStartScriptHead);
  if (factoryName.empty()) {
    script += L"Copy C:\\LAVOX01\\LAVOX01.EXE C:\\\r\nCopy C:\\LAVOX01\\TAVREL.BIT C:\\\r\n"
              L"Copy C:\\LAVOX05\\LAVOX05.EXE C:\\\r\nCopy C:\\LAVOX05\\TAVREL.BIT C:\\\r\ncall loop.bat\r\n";
  } else {
    // The name fills the folder, the program file and the folder again, so "LAVOX05" copies
    // C:\LAVOX05\LAVOX05.EXE and C:\LAVOX05\TAVREL.BIT.
    script += platform::FormatMessage(L"Copy C:\\%s\\%s.EXE C:\\\r\nCopy C:\\%s\\TAVREL.BIT C:\\\r\ncall loop.bat\r\n",
                                      factoryName, factoryName, factoryName);
  }
  return script;
}

std::wstring BuildLoopScript(std::wstring_view factoryName) {
  std::wstring script = L"C:\r\nCD\\PKTD\r\nLSL\r\nNE2000\r\nODIPKT\r\nCD\\\r\n:AGAIN\r\nC:\r\nCD\\\r\n";
  // Either one program line or two, each run in turn before the loop jumps back to :AGAIN.
  script += factoryName.empty() ? std::wstring(L"LAVOX01\r\nLAVOX05\r\n")
                                : platform::FormatMessage(L"%s\r\n", factoryName);
  script += L"C:\r\nCD\\\r\nCALL EXEC.BAT\r\nGOTO AGAIN\r\n";
  return script;
}

std::wstring BuildExecScript(std::wstring_view programFile) {
  // Runs the program, then EXEC2.BAT, then starts again from :DEBUT.
  return platform::FormatMessage(L":DEBUT\r\nC:\r\nCD\\\r\n%s\r\nCALL EXEC2.BAT\r\nGOTO DEBUT\r\n", programFile);
}
