// CQV_DialogAddIndex: the modal dialog "Create a new index" (template 2006)
// in which the positioning window's user names a new index and gives its
// angles A and B (C stays disabled and reads as 0).
//
// OK is enabled while the name, A and B are filled. On OK each angle must
// hold only "0123456789.-" (message 670 otherwise) and the name must be
// usable as part of a file name, since the index's sphere scans are stored
// under it; the dialog stays open on a refusal.
#pragma once

#include "CQV_Dialog.h"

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
  // The angle edit's text read as a decimal number (0 when unreadable).
  float ReadAngle(int id) const;

  std::wstring m_strName;
  float m_fA = 0;
  float m_fB = 0;
  float m_fC = 0;
};
