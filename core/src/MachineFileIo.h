// What the machine files and the index-head files of the hardware folder
// share: where a named file lives, the whole-file read, the atomic write with
// its error report, and the archive fields of their sections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Archive.h"

class CQV_Matrix;

// Largest machine or index-head file read (far above any real one).
inline constexpr std::uint64_t kMaxMachineFileBytes = 16u << 20;

// The path of a file named in the hardware folder: with a HardWarePath
// setting, the name inside it (found without regard to case when the exact
// name is absent; a backslash in the name is a separator); without one, the
// name as given.
std::string HardwareFilePath(std::wstring_view name);

// Outcome of reading a machine or index-head file whole.
enum class MachineFileRead { Read, Unreadable, Empty };
MachineFileRead ReadMachineFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes);

// Writes what the storing archive holds to the path atomically (a failed
// write leaves the old file whole). On failure shows the file error in a
// message box when asked and answers false.
bool WriteMachineFile(const platform::Archive& storing, const std::string& path, bool reportFailure);

// A boolean stored as an int32: written 1 or 0, read true only for exactly 1.
void StoreBool32(platform::Archive& archive, bool value);
bool LoadBool32(platform::Archive& archive);

// A matrix in its archive form (version word 1, 16 doubles). Loading a matrix
// of another version throws ArchiveException, since the fields after it could
// not be found.
void SerializeMatrix(platform::Archive& archive, CQV_Matrix& matrix);

// A matrix as 16 bare doubles in storage order.
void StoreMatrixElements(platform::Archive& archive, const CQV_Matrix& matrix);
void LoadMatrixElements(platform::Archive& archive, CQV_Matrix& matrix);
