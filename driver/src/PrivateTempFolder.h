// A temporary folder of this process alone (mkdtemp, mode 0700, under
// $TMPDIR or /tmp), removed with its files when the object goes. Files the
// driver fetches from the control unit land there, so that no other user can
// plant or read them under a name known in advance.
#pragma once

#include <string>

class PrivateTempFolder {
 public:
  PrivateTempFolder();
  ~PrivateTempFolder();
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

  // False when the folder could not be made.
  bool IsValid() const { return !m_path.empty(); }
  const std::string& Path() const { return m_path; }
  // The path of a file name inside the folder.
  std::string File(const std::string& name) const;

 private:
  std::string m_path;
};
