/*
 * Registers its own strings and template with the window layer, then lets the user fill a name and
 * angles A, B and C. OK stays enabled only while the name, A and B have text. OnOK reads and
 * checks each field through the rules below and copies them into the results only when every check
 * passes. The getters then hold the accepted values.
 */
#include "CQV_DialogAddIndex.h"

#include "StringTable.h"
#include "Text.h"
#include "WindowStrings.h"

#include <QDialog>

namespace {

// Text ids of the template.
constexpr unsigned IDS_ADD_INDEX_CAPTION = 20060;
constexpr unsigned IDS_ADD_INDEX_NAME = 20061;
constexpr unsigned IDS_ADD_INDEX_ANGLES = 20062;
constexpr unsigned IDS_ADD_INDEX_A = 20063;
constexpr unsigned IDS_ADD_INDEX_B = 20064;
constexpr unsigned IDS_ADD_INDEX_C = 20065;

// Each entry is a text id followed by four texts, some of them null. The two message ids come from
// the header, so OnOK's rules and the table name the same strings.
constexpr platform::StringTranslation kTexts[] = {
    {IDS_ADD_INDEX_CAPTION, L"Create a new index", L"Créer un nouvel index", L"Neuen Index anlegen",
     L"新しいインデックスの作成"},
    {IDS_ADD_INDEX_NAME, L"Name", L"Nom", nullptr, L"名前"},
    {IDS_ADD_INDEX_ANGLES, L"Angles", nullptr, L"Winkel", L"角度"},
    {IDS_ADD_INDEX_A, L"A", nullptr, nullptr, nullptr},
    {IDS_ADD_INDEX_B, L"B", nullptr, nullptr, nullptr},
    {IDS_ADD_INDEX_C, L"C", nullptr, nullptr, nullptr},
    {CQV_DialogAddIndex::IDS_INDEX_NAME_REFUSED,
     L"The index name \"%s\" cannot be used: a name must not be empty, \".\" or \"..\", nor hold \\, / or "
     L"control characters.",
     L"Le nom d'index « %s » n'est pas utilisable : un nom ne doit pas être vide, « . » ou « .. », ni contenir "
     L"\\, / ou des caractères de contrôle.",
     L"Der Indexname „%s“ kann nicht verwendet werden: Ein Name darf nicht leer, „.“ oder „..“ sein und weder "
     L"\\, / noch Steuerzeichen enthalten.",
     L"インデックス名「%s」は使用できません。名前は空、「.」、「..」にはできず、\\、/、制御文字を含めることはできません。"},
    {CQV_DialogAddIndex::IDS_INDEX_NAME_TOO_LONG, L"%s\nThe name of an index may hold at most %d bytes.",
     L"%s\nLe nom d'un index peut contenir au plus %d octets.",
     L"%s\nDer Name eines Index darf höchstens %d Bytes enthalten.",
     L"%s\nインデックスの名前は最大 %d バイトです。"},
};

using ui::ControlKind;
using ui::IDC_STATIC;

// Geometry is x, y, width, height in dialog units, which ControlBuilder::Place converts to pixels.
// C's edit starts disabled, and its kDigitsOnly validator lets through only the characters 0 to 9.
constexpr ui::ControlTemplate kControls[] = {
    {IDC_STATIC, ControlKind::GroupBox, IDS_ADD_INDEX_NAME, 7, 4, 172, 32},
    {CQV_DialogAddIndex::kNameEdit, ControlKind::Edit, 0, 14, 16, 158, 13},
    {IDC_STATIC, ControlKind::GroupBox, IDS_ADD_INDEX_ANGLES, 7, 40, 172, 32},
    {IDC_STATIC, ControlKind::Static, IDS_ADD_INDEX_A, 14, 54, 10, 9},
    {CQV_DialogAddIndex::kAngleAEdit, ControlKind::Edit, 0, 25, 52, 36, 13},
    {IDC_STATIC, ControlKind::Static, IDS_ADD_INDEX_B, 69, 54, 10, 9},
    {CQV_DialogAddIndex::kAngleBEdit, ControlKind::Edit, 0, 80, 52, 36, 13},
    {IDC_STATIC, ControlKind::Static, IDS_ADD_INDEX_C, 124, 54, 10, 9},
    {CQV_DialogAddIndex::kAngleCEdit, ControlKind::Edit, 0, 135, 52, 36, 13, ui::kDisabled | ui::kDigitsOnly},
    {platform::IDOK, ControlKind::PushButton, ui::IDS_BUTTON_OK, 75, 79, 50, 14, ui::kDefault},
    {platform::IDCANCEL, ControlKind::PushButton, ui::IDS_BUTTON_CANCEL, 129, 79, 50, 14},
};

// A 186 by 100 dialog-unit window captioned by IDS_ADD_INDEX_CAPTION that holds kControls.
constexpr ui::DialogTemplate kTemplate = {CQV_DialogAddIndex::kTemplateId, IDS_ADD_INDEX_CAPTION, 186, 100,
                                          kControls};

// The angles are kept as floats; C, which the template leaves disabled and
// empty, reads as 0.
constexpr ui::NumberFieldRule kAngleRule{.singlePrecision = true};
constexpr ui::NumberFieldRule kAngleCRule{.singlePrecision = true, .emptyIsZero = true};
// Pairs the byte limit with its too-long message, and the name predicate with its refusal message.
constexpr ui::TextFieldRule kNameRule{CQV_DialogAddIndex::kMaxNameBytes, CQV_DialogAddIndex::IDS_INDEX_NAME_TOO_LONG,
                                      &CQV_DialogAddIndex::IsUsableIndexName, CQV_DialogAddIndex::IDS_INDEX_NAME_REFUSED};

}  // namespace

// Passes no command, so OK and Cancel end no command before closing the dialog. Each construction
// registers the texts and the template again before the window is built.
CQV_DialogAddIndex::CQV_DialogAddIndex(QWidget* parent) : CQV_Dialog(kTemplateId, parent, nullptr) {
  platform::RegisterTranslations(kTexts);
  ui::RegisterDialogTemplate(kTemplate);
}

// For example, "a/b" and "x\ty" are refused, as are "." and "..", while "Index 1" is accepted.
// 0x7F is DEL.
bool CQV_DialogAddIndex::IsUsableIndexName(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name) {
    if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool CQV_DialogAddIndex::OnInitDialog() {
  ui::TemplateDialog::OnInitDialog();
  // Sets the button for the template's initial, empty texts, which leaves OK disabled.
  UpdateOkButton();
  return true;
}

bool CQV_DialogAddIndex::OnCommand(int id, unsigned code) {
  // Any edit change rechecks the button. Other commands, including OK, Cancel and ID_HELP, go on
  // to the base.
  if (code == ui::kEditChange && (id == kNameEdit || id == kAngleAEdit || id == kAngleBEdit || id == kAngleCEdit)) {
    UpdateOkButton();
    return true;
  }
  return CQV_Dialog::OnCommand(id, code);
}

void CQV_DialogAddIndex::UpdateOkButton() {
  // C is not checked, because it is disabled and an empty C reads as 0.
  const bool filled =
      !GetItemText(kNameEdit).empty() && !GetItemText(kAngleAEdit).empty() && !GetItemText(kAngleBEdit).empty();
  EnableItem(platform::IDOK, filled);
}

void CQV_DialogAddIndex::OnOK() {
  // The checks run in the order A, B, C, then the name, and the first refusal returns with the
  // dialog still open.
  const std::optional<double> a = ReadNumberItem(kAngleAEdit, kAngleRule);
  if (!a) return;
  const std::optional<double> b = ReadNumberItem(kAngleBEdit, kAngleRule);
  if (!b) return;
  const std::optional<double> c = ReadNumberItem(kAngleCEdit, kAngleCRule);
  if (!c) return;
  const std::optional<std::wstring> name = ReadTextItem(kNameEdit, kNameRule);
  if (!name) return;
  // Results are written only after every check has passed, so a refused OK leaves the earlier
  // results as they were.
  m_strName = *name;
  m_fA = static_cast<float>(*a);
  m_fB = static_cast<float>(*b);
  m_fC = static_cast<float>(*c);
  CQV_Dialog::OnOK();
}
