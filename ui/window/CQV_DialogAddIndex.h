// CQV_DialogAddIndex: the modal dialog "Create a new index" (template 2006)
// in which the positioning window's user names a new index and gives its
// angles A and B (C stays disabled and reads as 0).
//
// OK is enabled while the name, A and B are filled. On OK each angle must be
// a decimal number that a float holds (an empty C reads as 0; message 670
// otherwise), and the name must fit the index record whole (a name cut there
// could become another index's) and be usable as part of a file name, since
// the index's sphere scans are stored under it. On a refusal the dialog stays
// open with what was typed, the refused edit focused.
#pragma once

#include "CQV_Dialog.h"

#include <cstddef>
#include <string>
#include <string_view>

class CQV_DialogAddIndex : public CQV_Dialog {
 public:
  static constexpr unsigned kTemplateId = 2006;
  static constexpr int kNameEdit = 2032;
  static constexpr int kAngleAEdit = 2034;
  static constexpr int kAngleBEdit = 2037;
  static constexpr int kAngleCEdit = 2040;
  // "The index name \"%s\" cannot be used: ..." (an empty or unsafe name).
  static constexpr unsigned IDS_INDEX_NAME_REFUSED = 20066;
  // "%s\nThe name of an index may hold at most %d bytes."
  static constexpr unsigned IDS_INDEX_NAME_TOO_LONG = 20067;
  // The bytes of UTF-8 an index record holds of its name.
  static constexpr std::size_t kMaxNameBytes = 20;

  explicit CQV_DialogAddIndex(QWidget* parent = nullptr);

  // The results after IDOK.
  const std::wstring& GetName() const { return m_strName; }
  float GetA() const { return m_fA; }
  float GetB() const { return m_fB; }
  float GetC() const { return m_fC; }

  // A name that can become part of a file name: not empty, not "." or "..",
  // without '/', '\\' or control characters.
  static bool IsUsableIndexName(std::wstring_view name);

 protected:
  // The class library's initialisation only: the dialog is not placed.
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;
  void OnOK() override;

 private:
  void UpdateOkButton();

  std::wstring m_strName;
  float m_fA = 0;
  float m_fB = 0;
  float m_fC = 0;
};
