/*
 * Helpers shared by the readers and writers of hardware-folder files. They resolve a file's path,
 * read a whole file with a size bound, write atomically through the platform archive, and encode
 * booleans and matrices inside archives. A matrix stored with StoreMatrixElements has no version
 * word, so it must be loaded with LoadMatrixElements; one stored with SerializeMatrix must be
 * loaded with SerializeMatrix.
 */
#include "MachineFileIo.h"

#include <algorithm>
#include <optional>

#include "CQV_Matrix.h"
#include "Files.h"
#include "MessageBox.h"
#include "NamedSettings.h"
#include "StringTable.h"
#include "Text.h"

std::string HardwareFilePath(std::wstring_view name) {
  std::string relative = platform::WideToUtf8(name);
  // Backslashes become slashes, so "Heads\A.par" is looked up as "Heads/A.par".
  std::replace(relative.begin(), relative.end(), '\\', '/');
  const std::string folder = GetHardwareFolder();
  if (folder.empty()) return relative;
  // When no file matches even without regard to case, the plain joined path is returned, so a file
  // that does not exist yet can still be created there.
  if (std::optional<std::string> found = platform::ResolveNoCase(folder, relative)) return *found;
  return platform::JoinPath(folder, relative);
}

MachineFileRead ReadMachineFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
  if (!platform::ReadWholeFile(path, bytes, kMaxMachineFileBytes)) return MachineFileRead::Unreadable;
  // A file that opens but holds no bytes is reported apart from a failed read.
  return bytes.empty() ? MachineFileRead::Empty : MachineFileRead::Read;
}

bool WriteMachineFile(const platform::Archive& storing, const std::string& path, bool reportFailure) {
  std::string error;
  if (platform::SaveArchive(storing, path, &error)) return true;
  if (reportFailure) {
    platform::ShowMessageBox(platform::FormatMessage(L"The file %s could not be written: %s", path, error), L"",
                             platform::MB_OK | platform::MB_ICONERROR);
  }
  return false;
}

void StoreBool32(platform::Archive& archive, bool value) { archive << std::int32_t{value ? 1 : 0}; }

bool LoadBool32(platform::Archive& archive) {
  std::int32_t value = 0;
  archive >> value;
  // Any value other than 1, such as 2 or -1, reads as false.
  return value == 1;
}

void SerializeMatrix(platform::Archive& archive, CQV_Matrix& matrix) {
  // Too few bytes for the version word: the matrix's own read reports the end.
  if (archive.IsLoading() && archive.Remaining() >= 2) {
    const std::uint8_t* at = archive.Bytes().data() + archive.Position();
    // The version word is read little-endian, so bytes 01 00 give 1. The bytes are only looked at
    // and the archive position stays where it was, so matrix.Serialize then reads the word itself.
    if ((at[0] | (at[1] << 8)) != 1) {
      throw platform::ArchiveException(platform::ArchiveException::badSchema, "matrix of an unknown version");
    }
  }
  matrix.Serialize(archive);
}

void StoreMatrixElements(platform::Archive& archive, const CQV_Matrix& matrix) {
  for (int i = 0; i < 16; ++i) archive << matrix[i];
}

void LoadMatrixElements(platform::Archive& archive, CQV_Matrix& matrix) {
  double elements[16];
  for (double& element : elements) archive >> element;
  // The 16 values are read into a local array first, so the matrix is assigned only after all of
  // them have been read.
  matrix = CQV_Matrix(elements);
}
