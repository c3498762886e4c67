/*
 * Keeps an in-memory disk whose files are keyed by their lower-cased path, so lookups ignore ASCII
 * case while each file keeps the spelling it was last written under. Put adds or replaces a file.
 * Get hands back its own copy of the bytes. Paths lists the stored spellings. Factory builds the
 * default boot disk, where EXEC.BAT names the program to run and EXEC2.BAT is blank.
 */
#include "VirtualDisk.h"

#include "Text.h"

namespace ecusim {

// Both storing and lookup go through this key, so "C:\EXEC.BAT" and "c:\exec.bat" reach the same
// entry.
std::string VirtualDisk::Key(std::string_view path) { return platform::ToLowerAscii(path); }

void VirtualDisk::Put(std::string_view path, Bytes content) {
  // Writing an existing path in another case replaces the whole file, and the new spelling becomes
  // its name.
  m_files[Key(path)] = File{std::string(path), std::move(content)};
}

void VirtualDisk::Put(std::string_view path, std::string_view text) {
  Put(path, Bytes(text.begin(), text.end()));
}

std::optional<VirtualDisk::Bytes> VirtualDisk::Get(std::string_view path) const {
  const auto it = m_files.find(Key(path));
  if (it == m_files.end()) return std::nullopt;
  return it->second.content;
}

bool VirtualDisk::Exists(std::string_view path) const { return m_files.count(Key(path)) != 0; }

bool VirtualDisk::Remove(std::string_view path) { return m_files.erase(Key(path)) != 0; }

std::vector<std::string> VirtualDisk::Paths() const {
  std::vector<std::string> names;
  names.reserve(m_files.size());
  for (const auto& [key, file] : m_files) names.push_back(file.name);
  return names;
}

VirtualDisk VirtualDisk::Factory() {
  VirtualDisk disk;
  disk.Put("C:\\AutoExec.bat",
           "REM Autoexec d'origine CoreModule\r\n@ECHO OFF\r\nPROMPT $p$g\r\nPATH C:\\DOS\r\n"
           "Copy C:\\LAVOX05\\LAVOX05.EXE C:\\\r\nCopy C:\\LAVOX05\\TAVREL.BIT C:\\\r\n"
           "call loop.bat\r\n");
  disk.Put("C:\\Loop.bat",
           "C:\r\nCD\\PKTD\r\nLSL\r\nNE2000\r\nODIPKT\r\nCD\\\r\n:AGAIN\r\nC:\r\nCD\\\r\n"
           "LAVOX05\r\nC:\r\nCD\\\r\nCALL EXEC.BAT\r\nGOTO AGAIN\r\n");
  disk.Put("C:\\EXEC.BAT", ":DEBUT\r\nC:\r\nCD\\\r\nLAVOX05.EXE\r\nCALL EXEC2.BAT\r\nGOTO DEBUT\r\n");
  // A blank EXEC2.BAT names no ".EXE", so MachineDriverInstalled answers false on a fresh disk.
  disk.Put("C:\\EXEC2.BAT", "\r\n");
  disk.Put("C:\\CONFIG\\LAVOX.TXT", "LAVOX05\r\n");
  return disk;
}

}  // namespace ecusim
