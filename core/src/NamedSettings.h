// The core's named registry values: one getter per value (and a setter where
// the value is written), all in section "Config" of the product key unless
// noted. Nothing is cached: each call reads the store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Name of the scanner driver (default "TDV").
std::wstring GetSensor();
// Highest one-shot frequency (default 60; a stored value above 60 gives 60).
std::uint32_t GetMaxFreqOneShoot();
// Name of the current video setting (default "<Default>").
std::wstring GetLastVideoSetup();
bool SetLastVideoSetup(const std::wstring& name);
// 1: calibration files "*.cal"; any other value: calibration targets "*.mir".
std::uint32_t GetCalibrationMethod();
// The current calibration name; when none is stored and the calibration
// folder holds exactly one calibration of the current method, that file's
// name is stored and returned.
std::wstring GetCurrentMire();
bool SetCurrentMire(const std::wstring& name);
// A calibration name (UTF-8) is a file of the calibration folder: not empty,
// not "." or "..", without a folder separator ('/' or '\\') or a drive. The
// name comes from the host or any client of the server; one that leads
// elsewhere would have a calibration read from any file.
bool IsCalibrationFileName(std::string_view name);
// Gradient coefficient of the views (default "1.6").
float GetglCoefGradient();
// Hardware filter (default 3; a stored value of 5 or more gives 3 and 3 is
// written back).
std::uint32_t GetHardwareFilter();
bool SetHardwareFilter(std::uint32_t filter);
// The hardware folder (default empty).
std::wstring GetHardWarePath();
// The hardware folder as a file-system path (UTF-8, backslashes read as
// separators).
std::string GetHardwareFolder();
// Language, section "Settings" (default "US").
std::wstring GetLanguage();
bool SetLanguage(const std::wstring& language);
std::uint32_t GetDecimation();
bool SetDecimation(std::uint32_t decimation);
// Scan frequency as text (default "30").
std::wstring GetFrequency();
bool SetFrequency(const std::wstring& frequency);
// Scan step as text (default "0.200000"; an empty stored text gives the default).
std::wstring GetStep();
bool SetStep(const std::wstring& step);
std::wstring GetCurrentProbe();
// Current machine file and index head, read with the product machine key as
// a further fallback.
std::wstring GetCurrentMachine();
bool SetCurrentMachine(const std::wstring& machine);
std::wstring GetCurrentHead();
std::uint32_t GetSupportDirection();
bool SetSupportDirection(std::uint32_t direction);
// Sphere diameter as text (default "25").
std::wstring GetSphereDiameter();
bool SetSphereDiameter(const std::wstring& diameter);
std::uint8_t GetIsMachine();
std::uint8_t GetPembrel();
std::uint8_t GetUpdateViewDuringScan();
bool SetUpdateViewDuringScan(std::uint8_t flag);
std::uint8_t GetGIDisplayNormal();
bool SetGIDisplayNormal(std::uint8_t flag);
std::uint8_t GetglGradient();
bool SetglGradient(std::uint8_t flag);
std::uint8_t GetSelectIn();
bool SetSelectIn(std::uint8_t flag);
std::uint32_t GetSelectMode();
bool SetSelectMode(std::uint32_t mode);
std::uint8_t GetTPEnableSound();
bool SetTPEnableSound(std::uint8_t flag);

// The four display flags of the display key.
std::uint8_t GetDisplayBoundingBox();
bool SetDisplayBoundingBox(std::uint8_t flag);
std::uint8_t GetDisplayAbsoluteAxes();
bool SetDisplayAbsoluteAxes(std::uint8_t flag);
std::uint8_t GetDisplayRelativeAxes();
bool SetDisplayRelativeAxes(std::uint8_t flag);
std::uint8_t GetDisplayLaserLineDuringPause();
bool SetDisplayLaserLineDuringPause(std::uint8_t flag);
