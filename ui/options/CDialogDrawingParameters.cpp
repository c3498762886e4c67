/*
 * Builds the "Drawing parameters" dialog from a constant template and moves four values between
 * the members and the controls. OnInitDialog writes the three counts into their digit-only edits.
 * OnOK reads all three back, clamps each to its range and only then closes. The background button
 * hands the current colour to the chooser, which by default is Qt's colour dialog, converting
 * between 0x00BBGGRR and QColor on the way.
 */
#include "CDialogDrawingParameters.h"

#include "OptionDialogs.h"
#include "MessageBox.h"
#include "StringTable.h"
#include "Text.h"
#include "WindowStrings.h"

#include <QDialog>

#include <QColorDialog>

#include <algorithm>

namespace {

constexpr unsigned IDS_CAPTION = 150200;
constexpr unsigned IDS_MOVING_FILTER = 150201;
constexpr unsigned IDS_MAX_POINTS = 150202;
constexpr unsigned IDS_NB_POINTS = 150203;
constexpr unsigned IDS_NB_STRIPES = 150204;
constexpr unsigned IDS_COLORS = 150205;
constexpr unsigned IDS_BACKGROUND = 150206;

constexpr platform::StringTranslation kTexts[] = {
    {IDS_CAPTION, L"Drawing parameters", L"Paramètres d'affichage", L"Anzeigeparameter", L"描画パラメーター"},
    {IDS_MOVING_FILTER, L" Moving filter ", L" Filtre en mouvement ", L" Bewegungsfilter ", L" 移動フィルター "},
    {IDS_MAX_POINTS, L"Maximum points :", L"Points maximum :", L"Maximale Punkte :", L"最大点数 :"},
    {IDS_NB_POINTS, L"Draw 1/N points :", L"Afficher 1/N points :", L"1/N Punkte zeichnen :", L"1/N 点を描画 :"},
    {IDS_NB_STRIPES, L"Draw 1/N stripes :", L"Afficher 1/N lignes :", L"1/N Linien zeichnen :",
     L"1/N ラインを描画 :"},
    {IDS_COLORS, L" Colors ", L" Couleurs ", L" Farben ", L" 色 "},
    {IDS_BACKGROUND, L"Background color...", L"Couleur de fond...", L"Hintergrundfarbe...", L"背景色..."},
};

using ui::ControlKind;
using ui::IDC_STATIC;
using D = CDialogDrawingParameters;

constexpr ui::ControlTemplate kControls[] = {
    {IDC_STATIC, ControlKind::GroupBox, IDS_MOVING_FILTER, 7, 7, 160, 62},
    {IDC_STATIC, ControlKind::Static, IDS_MAX_POINTS, 14, 21, 80, 9},
    {D::kMaxPointEdit, ControlKind::Edit, 0, 100, 19, 60, 13, ui::kDigitsOnly},
    {IDC_STATIC, ControlKind::Static, IDS_NB_POINTS, 14, 36, 80, 9},
    {D::kNbPointEdit, ControlKind::Edit, 0, 100, 34, 60, 13, ui::kDigitsOnly},
    {IDC_STATIC, ControlKind::Static, IDS_NB_STRIPES, 14, 51, 80, 9},
    {D::kNbStripeEdit, ControlKind::Edit, 0, 100, 49, 60, 13, ui::kDigitsOnly},
    {IDC_STATIC, ControlKind::GroupBox, IDS_COLORS, 7, 73, 160, 30},
    {D::kBackgroundButton, ControlKind::PushButton, IDS_BACKGROUND, 14, 84, 146, 14},
    {platform::IDOK, ControlKind::PushButton, ui::IDS_BUTTON_OK, 63, 110, 50, 14, ui::kDefault},
    {platform::IDCANCEL, ControlKind::PushButton, ui::IDS_BUTTON_CANCEL, 117, 110, 50, 14},
};

constexpr ui::DialogTemplate kTemplate = {D::kTemplateId, IDS_CAPTION, 174, 131, kControls};

// The counts are typed with digits only; a count outside its range is
// brought to the nearest end of it.
constexpr ui::NumberFieldRule kCountRule{.sign = ui::NumberFieldRule::Sign::kNotNegative};

// std::clamp works in double, so a huge typed value is clamped before any conversion to an
// integer, and the cast then drops any fraction. With the Maximum points range, 500 gives 1000 and
// 70000 gives 65535; with 1/N, 0 gives 1 and 250 gives 100.
std::uint32_t Clamped(double value, std::uint32_t low, std::uint32_t high) {
  return static_cast<std::uint32_t>(std::clamp<double>(value, low, high));
}

std::optional<std::uint32_t> StandardColorDialog(std::uint32_t current, QWidget* parent) {
  // Unpacks 0x00BBGGRR with red in the low byte: 0x00336699 opens the dialog at red 0x99, green
  // 0x66 and blue 0x33, and the return below packs the chosen colour back the same way.
  const QColor start(current & 0xFF, (current >> 8) & 0xFF, (current >> 16) & 0xFF);
  // Qt's own dialog, whose texts follow the kit's language (a desktop's
  // dialog would follow the desktop's).
  const QColor chosen = QColorDialog::getColor(start, parent, QString(), QColorDialog::DontUseNativeDialog);
  // QColorDialog returns an invalid colour when the user cancels, which becomes no colour for the
  // caller.
  if (!chosen.isValid()) return std::nullopt;
  return static_cast<std::uint32_t>(chosen.red()) | static_cast<std::uint32_t>(chosen.green()) << 8 |
         static_cast<std::uint32_t>(chosen.blue()) << 16;
}

std::wstring Unsigned(std::uint32_t value) { return platform::FormatIntW(value); }

}  // namespace

CDialogDrawingParameters::CDialogDrawingParameters(QWidget* parent)
    : ui::TemplateDialog(kTemplateId, parent), m_chooseColor(&StandardColorDialog) {
  platform::RegisterTranslations(kTexts);
  ui::RegisterDialogTemplate(kTemplate);
}

// The base runs first so the edits exist before they get text; the members are shown as the caller
// set them, without checking their ranges.
bool CDialogDrawingParameters::OnInitDialog() {
  ui::TemplateDialog::OnInitDialog();
  SetItemText(kMaxPointEdit, Unsigned(m_nMaxPoint));
  SetItemText(kNbPointEdit, Unsigned(m_nNbPoint));
  SetItemText(kNbStripeEdit, Unsigned(m_nNbStripe));
  return true;
}

bool CDialogDrawingParameters::OnCommand(int id, unsigned code) {
  if (id == kBackgroundButton && code == ui::kClicked) {
    // The colour is stored at once, before OK, and a cancelled chooser leaves it as it was;
    // returning true keeps the click from the base handler.
    if (const std::optional<std::uint32_t> color = m_chooseColor(m_crBackground, GetWindow())) m_crBackground = *color;
    return true;
  }
  return ui::TemplateDialog::OnCommand(id, code);
}

void CDialogDrawingParameters::OnOK() {
  // All three fields are read before any member changes, so a refused field returns with the
  // members untouched and without the base OnOK, which leaves the dialog open.
  const std::optional<double> maxPoint = ReadNumberItem(kMaxPointEdit, kCountRule);
  if (!maxPoint) return;
  const std::optional<double> nbPoint = ReadNumberItem(kNbPointEdit, kCountRule);
  if (!nbPoint) return;
  const std::optional<double> nbStripe = ReadNumberItem(kNbStripeEdit, kCountRule);
  if (!nbStripe) return;
  m_nMaxPoint = Clamped(*maxPoint, kMinMaxPoint, kMaxMaxPoint);
  m_nNbPoint = Clamped(*nbPoint, kMinEveryN, kMaxEveryN);
  m_nNbStripe = Clamped(*nbStripe, kMinEveryN, kMaxEveryN);
  ui::TemplateDialog::OnOK();
}
