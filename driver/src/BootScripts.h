// The scripts the driver writes to the control unit's disk: the start script
// "C:\AutoExec.bat", the loop script "C:\Loop.bat" and "C:\EXEC.BAT", which
// runs the unit program of the firmware package.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The first line of a start script that the driver may regenerate.
inline constexpr std::wstring_view kGeneratedAutoExecMarker = L"rem --- Autoexec.bat genere par Varistane ---";

// A unit program name that may go into a script: 1 to 64 letters, digits,
// '_' and '-', with at most one dot that neither starts nor ends it. Text
// read from the unit must pass this before it reaches a script the unit runs.
bool IsPlainProgramName(std::wstring_view name);

// The first line of a file fetched from the unit, in its single-byte code
// page: up to the first line end (a carriage return before it dropped), at
// most 259 characters.
std::wstring FirstLineOf(std::string_view bytes);
// The longest first line of a fetched file, and the bytes read for it.
inline constexpr std::size_t kMaxFirstLine = 259;
inline constexpr std::size_t kFirstLineBytes = kMaxFirstLine + 1;

// Files of the firmware package (UTF-8 names of the host's folder): the unit
// program is "Lavox*.exe" (without regard to case), and every file goes to
// "C:\" + its name. Only plain names (IsPlainProgramName) are taken: a name
// from the host's folder must not steer where a file lands on the unit nor
// what a script runs.
bool IsUnitProgramName(std::string_view fileName);
std::optional<std::wstring> UnitPathOf(std::string_view fileName);

// The start script; an empty factory program name gives the one that copies
// both LAVOX01 and LAVOX05.
std::wstring BuildStartScript(std::wstring_view factoryName);
// The loop script; an empty name runs LAVOX01 and LAVOX05.
std::wstring BuildLoopScript(std::wstring_view factoryName);
// "EXEC.BAT" running the program file (name and extension).
std::wstring BuildExecScript(std::wstring_view programFile);
