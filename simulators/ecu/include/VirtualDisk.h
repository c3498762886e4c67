// The control unit's disk, in memory: files by unit path ("C:\AutoExec.bat"),
// kept as wire data with their backslashes. Paths compare without regard to
// letter case, as on the unit's file system; a file keeps the name it was
// last written under. Nothing stored here is ever run.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ecusim {

class VirtualDisk {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Creates or replaces a file.
  void Put(std::string_view path, Bytes content);
  void Put(std::string_view path, std::string_view text);
  std::optional<Bytes> Get(std::string_view path) const;
  bool Exists(std::string_view path) const;
  bool Remove(std::string_view path);
  // The stored names, in order of their folded keys.
  std::vector<std::string> Paths() const;

  // The files a unit comes with from the factory: its start scripts, the
  // name of its factory program and that program's loop.
  static VirtualDisk Factory();

 private:
  struct File {
    std::string name;
    Bytes content;
  };
  static std::string Key(std::string_view path);

  std::map<std::string, File> m_files;
};

}  // namespace ecusim
