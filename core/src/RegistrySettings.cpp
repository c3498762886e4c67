/*
 * Implements the typed registry accessors. JoinKey builds the key paths, and ValueKind<T> gives
 * the read, validity check and write for strings, Dwords and one-byte flags. The recursive
 * ReadConfigValue tries the user key, then the machine key, and copies a machine value back into
 * the user key. The public readers and writers first check host-profile mode, taken from the
 * program's invocation name, which moves number and flag reads to Dwords of the user key and
 * forces every write there. Display flags bypass all of this and read raw bytes of any type
 * through RawBytes.
 */
#include "RegistrySettings.h"

#include "Text.h"

#include <cerrno>
#include <optional>
#include <vector>

using platform::Registry;
using platform::RegistryHive;
using platform::RegistryType;
using platform::RegistryValue;

namespace {

// Empty parts are skipped, so an empty section adds no trailing or doubled backslash: ("Software",
// "X", "VARISTANE", "") gives "Software\X\VARISTANE".
std::wstring JoinKey(std::initializer_list<std::wstring_view> parts) {
  std::wstring path;
  for (std::wstring_view part : parts) {
    if (part.empty()) continue;
    if (!path.empty()) path += L'\\';
    path += part;
  }
  return path;
}

// HiveOf and KeyOf must get the same flag, so that the user path is used in the current-user hive
// and the machine path in the local-machine hive.
Registry HiveOf(bool userKey) {
  return Registry(userKey ? RegistryHive::CurrentUser : RegistryHive::LocalMachine);
}

std::wstring KeyOf(bool userKey, std::wstring_view product, std::wstring_view section) {
  return userKey ? UserKeyPath(product, section) : MachineKeyPath(product, section);
}

// One typed value of a key: the reader, the writer and the validity rule are
// what differs between strings, numbers and flags.
template <typename T>
struct ValueKind;

template <>
struct ValueKind<std::wstring> {
  static std::optional<std::wstring> Read(const Registry& hive, const std::wstring& key, std::wstring_view name) {
    std::optional<std::wstring> text = hive.ReadString(key, name);
    // A 300-character user value reads as absent, so ReadConfigValue falls back to the machine key
    // and, if a value is found there, copies it over the long one.
    if (text && text->size() > kMaxReadTextLength) return std::nullopt;  // does not fit the read buffer
    return text;
  }
  static bool Write(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                    const std::wstring& text, bool userKey) {
    // Copy-back goes through WriteConfigString, so it obeys its length limit: a machine text of
    // 250 to 259 characters is read but not copied.
    return WriteConfigString(product, section, name, text, userKey);
  }
};

template <>
struct ValueKind<std::uint32_t> {
  static std::optional<std::uint32_t> Read(const Registry& hive, const std::wstring& key, std::wstring_view name) {
    return hive.ReadDword(key, name);
  }
  static bool Write(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                    std::uint32_t value, bool userKey) {
    return WriteConfigDword(product, section, name, value, userKey);
  }
};

template <>
struct ValueKind<std::uint8_t> {
  static std::optional<std::uint8_t> Read(const Registry& hive, const std::wstring& key, std::wstring_view name) {
    std::optional<std::vector<std::uint8_t>> bytes = hive.ReadBinary(key, name);
    // A binary value of 0 or 2 bytes counts as absent here, unlike ReadUserFlag, which accepts any
    // length.
    if (!bytes || bytes->size() != 1) return std::nullopt;  // a flag is exactly one byte
    return (*bytes)[0];
  }
  static bool Write(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                    std::uint8_t value, bool userKey) {
    return WriteConfigByte(product, section, name, value, userKey);
  }
};

// The reading algorithm shared by the three readers: user key, else machine
// key with the value copied back into the user key.
template <typename T, typename Default>
bool ReadConfigValue(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                     const Default& defaultValue, T& value, bool userKey) {
  std::optional<T> found = ValueKind<T>::Read(HiveOf(userKey), KeyOf(userKey, product, section), name);
  if (found) {
    value = *found;
    return true;
  }
  if (!userKey) {
    // The default is converted to T, e.g. a wstring_view default into a wstring.
    value = T(defaultValue);
    return false;
  }
  // The recursion runs once, with userKey false, and stops in the branch above; a missing machine
  // value leaves the default in value and writes nothing.
  if (!ReadConfigValue<T>(product, section, name, defaultValue, value, false)) return false;
  // The write result is ignored, so a failed copy-back still returns true with the machine value.
  ValueKind<T>::Write(product, section, name, value, true);
  return true;
}

// Host-profile reads: every number and flag is a Dword of the user key; a
// missing value gives the default and still counts as read.
std::uint32_t ReadProfileInt(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                             std::uint32_t defaultValue) {
  // Only the user key is read: there is no machine fallback and no copy-back.
  std::optional<std::uint32_t> found = HiveOf(true).ReadDword(UserKeyPath(product, section), name);
  return found ? *found : defaultValue;
}

// The raw bytes of a stored value, as a registry query returns them.
std::vector<std::uint8_t> RawBytes(const RegistryValue& value) {
  switch (value.type) {
    case RegistryType::Dword: {
      std::vector<std::uint8_t> bytes(4);
      // The bytes are little-endian, so 0x01020304 gives 04 03 02 01. The first byte is the low
      // byte, so ReadUserFlag reads a Dword of 256 as 0.
      for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value.number >> (8 * i));
      return bytes;
    }
    case RegistryType::String: {
      std::string utf16 = platform::WideToUtf16le(value.text);
      // An empty string gives just the two zero bytes, which ReadUserFlag reads as 0.
      utf16.append(2, '\0');  // the terminator is part of the data
      return std::vector<std::uint8_t>(utf16.begin(), utf16.end());
    }
    case RegistryType::Binary:
      break;
  }
  // Binary data is returned as stored; the Dword and String cases have already returned.
  return value.bytes;
}

}  // namespace

std::wstring UserKeyPath(std::wstring_view product, std::wstring_view section) {
  return JoinKey({L"Software", L"VARISTANE Xelto industrie Application", product, section});
}

std::wstring MachineKeyPath(std::wstring_view product, std::wstring_view section) {
  return JoinKey({L"SOFTWARE", L"Xelto Technologies", product, section});
}

std::wstring ProductMachineKeyPath(std::wstring_view product, std::wstring_view section) {
  return JoinKey({L"SOFTWARE", L"VARISTANE Xelto industrie Application", product, section});
}

std::wstring CurrentApplicationName() {
  std::wstring name = platform::Utf8ToWide(program_invocation_short_name);
  std::size_t dot = name.rfind(L'.');
  // The last dot is cut, so "a.b.c" gives "a.b" and "VARISTANE.bin" gives "VARISTANE". With dot >
  // 0, a name such as ".hidden" stays whole.
  if (dot != std::wstring::npos && dot > 0) name.resize(dot);
  return name;
}

// The comparison is exact and case-sensitive, so "varistane" does not enter the mode.
bool IsHostProfileMode() { return CurrentApplicationName() == L"VARISTANE"; }

bool ReadConfigString(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                      std::wstring_view defaultText, std::wstring& text, bool userKey) {
  // String reads are never redirected by host-profile mode.
  return ReadConfigValue<std::wstring>(product, section, name, defaultText, text, userKey);
}

bool ReadConfigDword(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                     std::uint32_t defaultValue, std::uint32_t& value, bool userKey) {
  if (IsHostProfileMode()) {
    // In host-profile mode the read always counts as successful, even when nothing is stored.
    value = ReadProfileInt(product, section, name, defaultValue);
    return true;
  }
  return ReadConfigValue<std::uint32_t>(product, section, name, defaultValue, value, userKey);
}

bool ReadConfigByte(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                    std::uint8_t defaultValue, std::uint8_t& value, bool userKey) {
  if (IsHostProfileMode()) {
    // The byte default is widened and compared with 1, so a missing flag with default 1 reads 1
    // and one with default 0 reads 0.
    value = ReadProfileInt(product, section, name, defaultValue) == 1 ? 1 : 0;
    return true;
  }
  return ReadConfigValue<std::uint8_t>(product, section, name, defaultValue, value, userKey);
}

bool WriteConfigString(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                       std::wstring_view text, bool userKey) {
  // The length check comes before any redirect, so it applies in both modes and to copy-back.
  if (text.size() >= kMaxWrittenTextLength) return false;
  // The redirect also sends a write asked for the machine key (userKey false) into the user key.
  if (IsHostProfileMode()) userKey = true;
  return HiveOf(userKey).WriteString(KeyOf(userKey, product, section), name, text);
}

bool WriteConfigDword(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                      std::uint32_t value, bool userKey) {
  if (IsHostProfileMode()) userKey = true;
  return HiveOf(userKey).WriteDword(KeyOf(userKey, product, section), name, value);
}

bool WriteConfigByte(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                     std::uint8_t value, bool userKey) {
  // In profile mode a flag is stored as a Dword, otherwise as one-byte binary, so a flag written
  // in one mode counts as absent to the typed reader of the other.
  if (IsHostProfileMode()) return HiveOf(true).WriteDword(UserKeyPath(product, section), name, value);
  return HiveOf(userKey).WriteBinary(KeyOf(userKey, product, section), name, {value});
}

std::wstring ConfigString(std::wstring_view name, std::wstring_view defaultText) {
  std::wstring text;
  // The result is ignored; text holds the value or the default.
  ReadConfigString(kProductName, kSectionConfig, name, defaultText, text);
  return text;
}

std::uint32_t ConfigDword(std::wstring_view name, std::uint32_t defaultValue) {
  // value is filled with the default first, so it holds a defined value whatever the reader
  // returns.
  std::uint32_t value = defaultValue;
  ReadConfigDword(kProductName, kSectionConfig, name, defaultValue, value);
  return value;
}

std::uint8_t ConfigByte(std::wstring_view name, std::uint8_t defaultValue) {
  std::uint8_t value = defaultValue;
  ReadConfigByte(kProductName, kSectionConfig, name, defaultValue, value);
  return value;
}

bool SetConfigString(std::wstring_view name, std::wstring_view text) {
  return WriteConfigString(kProductName, kSectionConfig, name, text);
}

bool SetConfigDword(std::wstring_view name, std::uint32_t value) {
  return WriteConfigDword(kProductName, kSectionConfig, name, value);
}

bool SetConfigByte(std::wstring_view name, std::uint8_t value) {
  return WriteConfigByte(kProductName, kSectionConfig, name, value);
}

bool ReadMachineConfigString(std::wstring_view product, std::wstring_view section, std::wstring_view name,
                             std::wstring_view defaultText, std::wstring& text) {
  // A found value equal to the default, such as a stored "" with default "", counts as unset and
  // falls through to the product machine key.
  if (ReadConfigString(product, section, name, defaultText, text) && text != defaultText) return true;
  std::optional<std::wstring> found =
      ValueKind<std::wstring>::Read(HiveOf(false), ProductMachineKeyPath(product, section), name);
  text = found ? *found : std::wstring(defaultText);
  return found.has_value();
}

bool ReadUserFlag(RegistryHive root, std::wstring_view keyPath, std::wstring_view name, std::uint8_t& flag) {
  constexpr std::size_t kMaxFlagBytes = 1000;
  std::optional<RegistryValue> value = Registry(root).Read(keyPath, name);
  if (!value) return false;
  std::vector<std::uint8_t> bytes = RawBytes(*value);
  // Data over 1000 bytes returns false and leaves flag unchanged.
  if (bytes.size() > kMaxFlagBytes) return false;
  // Any nonzero first byte gives 1, so binary data starting with 5 reads as 1.
  flag = (!bytes.empty() && bytes[0] != 0) ? 1 : 0;
  return true;
}

bool WriteUserFlag(RegistryHive root, std::wstring_view keyPath, std::wstring_view name, std::uint8_t flag) {
  // The flag is always written as binary, whatever host-profile mode says.
  return Registry(root).WriteBinary(keyPath, name, {flag});
}
