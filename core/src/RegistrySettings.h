// Typed accessors of the core's registry settings over the platform settings
// store.
//
// Keys (components joined with a backslash; an empty section is left out):
//   user key             HKEY_CURRENT_USER  Software\VARISTANE Xelto industrie Application\<product>\<section>
//   machine key          HKEY_LOCAL_MACHINE SOFTWARE\Xelto Technologies\<product>\<section>
//   product machine key  HKEY_LOCAL_MACHINE SOFTWARE\VARISTANE Xelto industrie Application\<product>\<section>
//   display key          HKEY_CURRENT_USER  Software\Xelto Technologies\Varistane\Display
//
// Strings are String values, numbers Dword values, flags one-byte Binary
// values; a value of another type counts as absent. A value read from the
// user key that is absent there is read from the machine key and, when found,
// copied into the user key with its type.
//
// Host-profile mode: when the current application's name is exactly
// "VARISTANE", numbers and flags are read and written, and strings written,
// through that application's own profile. Its profile is the user key (the
// key a "VARISTANE" application keeps its profile under), read the way a
// profile is read: every number and flag is a Dword, a missing one reads as
// the default and the read counts as successful; a flag is 1 only when the
// stored number is exactly 1. Strings are always read from the keys above.
#pragma once

#include "Registry.h"

#include <cstdint>
#include <string>
#include <string_view>

// The product key name and the two sections the core uses.
inline constexpr const wchar_t* kProductName = L"VARISTANE";
inline constexpr const wchar_t* kSectionConfig = L"Config";
inline constexpr const wchar_t* kSectionSettings = L"Settings";
// The display key (user hive).
inline constexpr const wchar_t* kDisplayKey = L"Software\\Xelto Technologies\\Varistane\\Display";

// Longest text a string value may hold to be read (259 characters); a longer
// stored text counts as absent.
inline constexpr std::size_t kMaxReadTextLength = 259;
// A string written must be shorter than this; a longer one is refused.
inline constexpr std::size_t kMaxWrittenTextLength = 250;

// Key paths.
std::wstring UserKeyPath(std::wstring_view product, std::wstring_view section);
std::wstring MachineKeyPath(std::wstring_view product, std::wstring_view section);
std::wstring ProductMachineKeyPath(std::wstring_view product, std::wstring_view section);

// The name of the running application (its program file name without
// directory and extension), and whether the host-profile mode applies.
std::wstring CurrentApplicationName();
bool IsHostProfileMode();

// Readers: true when the value was found (in the user key, or in the machine
// key and then copied to the user key). The output holds the value, or the
// default when it was not found. userKey false reads the machine key only.
bool ReadConfigString(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                      std::wstring_view defaultText, std::wstring& text, bool userKey = true);
bool ReadConfigDword(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                     std::uint32_t defaultValue, std::uint32_t& value, bool userKey = true);
bool ReadConfigByte(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                    std::uint8_t defaultValue, std::uint8_t& value, bool userKey = true);

// Writers into the user key (userKey false: the machine key). A text of 250
// characters or more is refused. True when the value was set.
bool WriteConfigString(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                       std::wstring_view text, bool userKey = true);
bool WriteConfigDword(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                      std::uint32_t value, bool userKey = true);
bool WriteConfigByte(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                     std::uint8_t value, bool userKey = true);

// Shorthands for values of section "Config" of the product key, with the
// fallback and copy-back of the readers above: the value, or the default.
std::wstring ConfigString(std::wstring_view name, std::wstring_view defaultText);
std::uint32_t ConfigDword(std::wstring_view name, std::uint32_t defaultValue);
std::uint8_t ConfigByte(std::wstring_view name, std::uint8_t defaultValue);
bool SetConfigString(std::wstring_view name, std::wstring_view text);
bool SetConfigDword(std::wstring_view name, std::uint32_t value);
bool SetConfigByte(std::wstring_view name, std::uint8_t value);

// True when the value was found in the user key (or the machine key) and
// differs from the default, or else found as a string in the product machine
// key (nothing is copied from there). Otherwise the output is the default.
bool ReadMachineConfigString(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                             std::wstring_view defaultText, std::wstring& text);

// A display flag: read as raw data of any type (at most 1000 bytes); true
// when it could be read, the output then 1 when its first byte is not zero
// (an empty value reads as 0). The output is unchanged when it could not be
// read.
bool ReadUserFlag(platform::RegistryHive root, std::wstring_view keyPath, std::wstring_view name,
                  std::uint8_t& flag);
// Writes a display flag as one byte of binary data.
bool WriteUserFlag(platform::RegistryHive root, std::wstring_view keyPath, std::wstring_view name,
                   std::uint8_t flag);
