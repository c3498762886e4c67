// The scripts the driver writes to the control unit's disk: the start script
// "C:\AutoExec.bat", the loop script "C:\Loop.bat" and "C:\EXEC.BAT", which
// runs the unit program of the firmware package.
#pragma once

#include <string>
#include <string_view>

// The first line of a start script that the driver may regenerate.
inline constexpr std::wstring_view kGeneratedAutoExecMarker = L"rem --- Autoexec.bat genere par Varistane ---";

// A unit program name that may go into a script: 1 to 64 letters, digits,
// '_' and '-', with at most one dot that neither starts nor ends it. Text
// read from the unit must pass this before it reaches a script the unit runs.
bool IsPlainProgramName(std::wstring_view name);

// The start script; an empty factory program name gives the one that copies
// both LAVOX01 and LAVOX05.
std::wstring BuildStartScript(std::wstring_view factoryName);
// The loop script; an empty name runs LAVOX01 and LAVOX05.
std::wstring BuildLoopScript(std::wstring_view factoryName);
// "EXEC.BAT" running the program file (name and extension).
std::wstring BuildExecScript(std::wstring_view programFile);
