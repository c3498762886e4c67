// A temporary folder of this process alone: made by mkdtemp (mode 0700) under
// $TMPDIR or /tmp as <prefix>-XXXXXX, and removed with everything in it when
// the object goes. Files placed there cannot be planted or read by another
// user under a name known in advance.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class PrivateTempFolder {
 public:
  // No folder (IsValid false).
  PrivateTempFolder() = default;
  // Makes the folder; IsValid is false when it cannot be made.
  explicit PrivateTempFolder(std::string_view prefix);
  ~PrivateTempFolder();
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
  // The folder passes to the new owner; an assigned-over folder is removed.
  PrivateTempFolder(PrivateTempFolder&& other) noexcept;
  PrivateTempFolder& operator=(PrivateTempFolder&& other) noexcept;

  bool IsValid() const { return !m_path.empty(); }
  // The folder's path; empty without a folder.
  const std::string& Path() const { return m_path; }
  // The path of a name inside the folder.
  std::string File(std::string_view name) const;

 private:
  void Remove();

  std::string m_path;
};

}  // namespace platform
