// The settings store: typed values in two hive files written in the format of
// a registry export.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Vendor\Product\Config]
//   "Name"="text with \\ and \" escaped"
//   "Count"=dword:0000000a
//   "Flag"=hex:01
//   @="the key's default value"
//
// The user hive is `user.reg`, the machine hive `machine.reg`. Both live in the
// folder named by XELTO_REGISTRY_DIR when it is set; otherwise the user hive is
// in ${XDG_CONFIG_HOME:-~/.config}/xelto/ and the machine hive in /etc/xelto/.
//
// Key paths are relative to the hive's root ("Software\\Vendor\\Product");
// components are separated by backslashes. Key and value names compare without
// regard to case and keep the case they were first written with.
//
// Nothing is cached: every call reads the file, so several accessors (the core
// and a plug-in) can share the same hives. Every change reads the file under an
// exclusive flock, applies the change and replaces the file atomically
// (temporary file + rename) before the lock is released, so two processes that
// write at once lose no value. Lines that cannot be understood (other value
// types, comments, sections of another root) are skipped when reading and
// written back as they stood when the file is replaced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegistryHive { CurrentUser, LocalMachine };

// The numbers are those of the Windows value types.
enum class RegistryType : std::uint32_t { String = 1, Binary = 3, Dword = 4 };

struct RegistryValue {
  RegistryType type = RegistryType::String;
  std::wstring text;                // String
  std::uint32_t number = 0;         // Dword
  std::vector<std::uint8_t> bytes;  // Binary

  static RegistryValue String(std::wstring_view text);
  static RegistryValue Dword(std::uint32_t number);
  static RegistryValue Binary(std::vector<std::uint8_t> bytes);

  bool operator==(const RegistryValue& other) const;
};

struct RegistryEntry {
  std::wstring name;  // empty for the key's default value
  RegistryValue value;
};

class Registry {
 public:
  // A store on the hive's file as the environment names it at each call.
  explicit Registry(RegistryHive hive);
  // A store on an explicit file that uses the given hive's root name.
  Registry(RegistryHive hive, std::filesystem::path file);

  // The file this store reads and writes now.
  std::filesystem::path FilePath() const;
  // "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE".
  static const wchar_t* RootName(RegistryHive hive);

  // The value as stored, with its type; absent when the key or value is.
  std::optional<RegistryValue> Read(std::wstring_view key, std::wstring_view name) const;
  // Typed reads: a value of another type answers absent.
  std::optional<std::wstring> ReadString(std::wstring_view key, std::wstring_view name) const;
  std::optional<std::uint32_t> ReadDword(std::wstring_view key, std::wstring_view name) const;
  std::optional<std::vector<std::uint8_t>> ReadBinary(std::wstring_view key,
                                                      std::wstring_view name) const;

  // Writes create the key (and the hive's folder) when needed. False when the
  // file cannot be locked or replaced; the file is then unchanged.
  bool Write(std::wstring_view key, std::wstring_view name, const RegistryValue& value) const;
  bool WriteString(std::wstring_view key, std::wstring_view name, std::wstring_view text) const;
  bool WriteDword(std::wstring_view key, std::wstring_view name, std::uint32_t number) const;
  bool WriteBinary(std::wstring_view key, std::wstring_view name,
                   const std::vector<std::uint8_t>& bytes) const;
  // Creates an empty key; true when it exists afterwards.
  bool CreateKey(std::wstring_view key) const;

  // True when something was removed.
  bool DeleteValue(std::wstring_view key, std::wstring_view name) const;
  // Removes the key with its values and all its subkeys.
  bool DeleteKey(std::wstring_view key) const;

  // A key exists when it was created or holds a subkey.
  bool KeyExists(std::wstring_view key) const;
  // Names of the direct subkeys, in file order, each once.
  std::vector<std::wstring> EnumerateSubKeys(std::wstring_view key) const;
  // Values of the key in file order.
  std::vector<RegistryEntry> EnumerateValues(std::wstring_view key) const;

 private:
  RegistryHive m_hive;
  std::filesystem::path m_file;  // empty: resolved from the environment
};

}  // namespace platform
