/*
 * Defines the texts of the calibration window and its help window, and their two dialog templates,
 * and registers them. The texts form one table, with an English, French, German and Japanese entry
 * per string id. The templates name their texts by those ids and place each control by position
 * and size. The control ids come from CQV_DialogArmTouchProbeCalibration and the help-picture
 * array, so the windows' code finds its controls by the same numbers.
 */
#include "TouchProbeResources.h"

#include "CQV_DialogArmTouchProbeCalibration.h"
#include "DialogTemplate.h"
#include "MessageBox.h"
#include "StringTable.h"
#include "WindowStrings.h"

namespace {

// Texts of the templates.
enum TemplateTextId : unsigned {
  // The following ids count up by one from here, so IDS_TPH_NOTE is 29030 + 21 = 29051. Adding an
  // entry in the middle moves every id after it.
  IDS_TPW_CAPTION = 29030,
  IDS_TPW_PROBE,
  IDS_TPW_CALIBRATION,
  IDS_TPW_X,
  IDS_TPW_Y,
  IDS_TPW_Z,
  IDS_TPW_DIAMETER,
  IDS_TPW_SIGMA,
  IDS_TPW_BY_SPHERE,
  IDS_TPW_SPHERE_DIAMETER,
  IDS_TPW_START,
  IDS_TPW_STOP,
  IDS_TPW_BY_HOLE,
  IDS_TPW_MESSAGE,
  IDS_TPW_HELP,
  IDS_TPW_SAVE,
  IDS_TPH_CAPTION,
  IDS_TPH_METHOD,
  IDS_TPH_STEP1,
  IDS_TPH_STEP2,
  IDS_TPH_STEP3,
  IDS_TPH_NOTE,
};

// Each entry is an id, then the English, French, German and Japanese text; a null gives that
// language no text of its own, as X, Y and Z have outside English. Each translation keeps the
// English conversions in the same order, so one argument list fits every language. Log lines end
// with carriage return and line feed, the form RemoveLastPoint cuts at. The calibrated messages
// also begin with one, which puts a blank line before the result.
constexpr platform::StringTranslation kTexts[] = {
    {IDS_TPW_CAPTION, L"Touch probe calibration", L"Calibration du palpeur", L"Tasterkalibrierung",
     L"タッチプローブのキャリブレーション"},
    {IDS_TPW_PROBE, L"Probe", L"Palpeur", L"Taster", L"プローブ"},
    {IDS_TPW_CALIBRATION, L" Calibration ", L" Calibration ", L" Kalibrierung ", L" キャリブレーション "},
    {IDS_TPW_X, L"X", nullptr, nullptr, nullptr},
    {IDS_TPW_Y, L"Y", nullptr, nullptr, nullptr},
    {IDS_TPW_Z, L"Z", nullptr, nullptr, nullptr},
    {IDS_TPW_DIAMETER, L"Diameter", L"Diamètre", L"Durchmesser", L"直径"},
    {IDS_TPW_SIGMA, L"Sigma", nullptr, nullptr, L"シグマ"},
    {IDS_TPW_BY_SPHERE, L" By Sphere ", L" Par sphère ", L" Mit Kugel ", L" 球による "},
    {IDS_TPW_SPHERE_DIAMETER, L"Sphere diameter (mm)", L"Diamètre de la sphère (mm)", L"Kugeldurchmesser (mm)",
     L"球の直径 (mm)"},
    {IDS_TPW_START, L"Start", L"Démarrer", L"Start", L"開始"},
    {IDS_TPW_STOP, L"Stop", L"Arrêter", L"Stopp", L"停止"},
    {IDS_TPW_BY_HOLE, L" By Hole ", L" Par trou ", L" Mit Bohrung ", L" 穴による "},
    {IDS_TPW_MESSAGE, L"Message", nullptr, L"Meldung", L"メッセージ"},
    {IDS_TPW_HELP, L"Help", L"Aide", L"Hilfe", L"ヘルプ"},
    {IDS_TPW_SAVE, L"Save", L"Enregistrer", L"Speichern", L"保存"},
    {IDS_TPH_CAPTION, L"Touch probe calibration help", L"Aide de la calibration du palpeur",
     L"Hilfe zur Tasterkalibrierung", L"タッチプローブのキャリブレーションのヘルプ"},
    {IDS_TPH_METHOD, L" Sphere calibration method ", L" Méthode de calibration par sphère ",
     L" Kalibrierung mit Kugel ", L" 球によるキャリブレーション方法 "},
    {IDS_TPH_STEP1, L"1 - Digitalize 10 points around the circumference",
     L"1 - Numériser 10 points sur la circonférence", L"1 - 10 Punkte entlang des Umfangs antasten",
     L"1 - 円周に沿って 10 点を測定"},
    {IDS_TPH_STEP2, L"2 - Digitalize 10 points from up to down", L"2 - Numériser 10 points de haut en bas",
     L"2 - 10 Punkte von oben nach unten antasten", L"2 - 上から下へ 10 点を測定"},
    {IDS_TPH_STEP3, L"3 - Digitalize 10 points from left to right", L"3 - Numériser 10 points de gauche à droite",
     L"3 - 10 Punkte von links nach rechts antasten", L"3 - 左から右へ 10 点を測定"},
    {IDS_TPH_NOTE, L"Note : you must aim at the center of the sphere during the whole calibration process.",
     L"Remarque : visez le centre de la sphère pendant toute la calibration.",
     L"Hinweis: Zielen Sie während der gesamten Kalibrierung auf den Kugelmittelpunkt.",
     L"注意: キャリブレーションの間は常に球の中心を狙ってください。"},
    {IDS_TP_DATA_NOT_CONFORM, L"Data not conform or more data needed\r\n",
     L"Données non conformes ou insuffisantes\r\n", L"Daten nicht konform oder zu wenige Daten\r\n",
     L"データが不適合か、データが不足しています\r\n"},
    {IDS_TP_NOT_SAVED, L"Touch probe calibration not saved. Are you sure you want to continue?",
     L"La calibration du palpeur n'est pas enregistrée. Voulez-vous vraiment continuer ?",
     L"Die Tasterkalibrierung wurde nicht gespeichert. Möchten Sie wirklich fortfahren?",
     L"タッチプローブのキャリブレーションは保存されていません。続行しますか?"},
    {IDS_TP_INCORRECT_DIAMETER, L"Warning: incorrect diameter", L"Attention : diamètre incorrect",
     L"Achtung: falscher Durchmesser", L"警告: 直径が正しくありません"},
    {IDS_TP_POINT, L"Point %d : %.3lf   %.3lf   %.3lf\r\n", L"Point %d : %.3lf   %.3lf   %.3lf\r\n",
     L"Punkt %d : %.3lf   %.3lf   %.3lf\r\n", L"点 %d : %.3lf   %.3lf   %.3lf\r\n"},
    {IDS_TP_SELECTED_PROBE, L"Selected probe: %s (diameter = %.3f mm)\r\n",
     L"Palpeur sélectionné : %s (diamètre = %.3f mm)\r\n", L"Gewählter Taster: %s (Durchmesser = %.3f mm)\r\n",
     L"選択されたプローブ: %s (直径 = %.3f mm)\r\n"},
    {IDS_TP_CALIBRATED_SPHERE, L"\r\nProbe calibrated. Diameter = %.3lf  Sigma = %.3lf\r\n",
     L"\r\nPalpeur calibré. Diamètre = %.3lf  Sigma = %.3lf\r\n",
     L"\r\nTaster kalibriert. Durchmesser = %.3lf  Sigma = %.3lf\r\n",
     L"\r\nプローブのキャリブレーション完了。直径 = %.3lf  シグマ = %.3lf\r\n"},
    {IDS_TP_CALIBRATED_HOLE, L"\r\nProbe calibrated. Sigma : %.3f\r\n", L"\r\nPalpeur calibré. Sigma : %.3f\r\n",
     L"\r\nTaster kalibriert. Sigma : %.3f\r\n", L"\r\nプローブのキャリブレーション完了。シグマ : %.3f\r\n"},
};

using ui::ControlKind;
using ui::IDC_STATIC;
using Window = CQV_DialogArmTouchProbeCalibration;

// Each control is an id, a kind, a text id (0 for none), x, y, width, height and optional style
// flags. Unaddressed labels and frames share IDC_STATIC. The tip, diameter, sigma and log edits
// are read-only: only the sphere diameter is typed. The X, Y and Z edits sit 72 apart, at 24, 96
// and 168. Close, with id 1, is the default button.
constexpr ui::ControlTemplate kWindowControls[] = {
    {IDC_STATIC, ControlKind::Static, IDS_TPW_PROBE, 7, 9, 30, 9},
    {Window::IDC_PROBE, ControlKind::ComboBox, 0, 40, 7, 120, 60},
    {IDC_STATIC, ControlKind::GroupBox, IDS_TPW_CALIBRATION, 7, 26, 246, 46},
    {IDC_STATIC, ControlKind::Static, IDS_TPW_X, 14, 40, 8, 9},
    {Window::IDC_TIP_X, ControlKind::Edit, 0, 24, 38, 54, 13, ui::kReadOnly},
    {IDC_STATIC, ControlKind::Static, IDS_TPW_Y, 86, 40, 8, 9},
    {Window::IDC_TIP_Y, ControlKind::Edit, 0, 96, 38, 54, 13, ui::kReadOnly},
    {IDC_STATIC, ControlKind::Static, IDS_TPW_Z, 158, 40, 8, 9},
    {Window::IDC_TIP_Z, ControlKind::Edit, 0, 168, 38, 54, 13, ui::kReadOnly},
    {IDC_STATIC, ControlKind::Static, IDS_TPW_DIAMETER, 14, 56, 36, 9},
    {Window::IDC_PROBE_DIAMETER, ControlKind::Edit, 0, 52, 54, 54, 13, ui::kReadOnly},
    {IDC_STATIC, ControlKind::Static, IDS_TPW_SIGMA, 120, 56, 26, 9},
    {Window::IDC_SIGMA, ControlKind::Edit, 0, 148, 54, 54, 13, ui::kReadOnly},
    {IDC_STATIC, ControlKind::GroupBox, IDS_TPW_BY_SPHERE, 7, 78, 150, 48},
    {IDC_STATIC, ControlKind::Static, IDS_TPW_SPHERE_DIAMETER, 14, 92, 80, 9},
    {Window::IDC_SPHERE_DIAMETER, ControlKind::Edit, 0, 96, 90, 50, 13},
    {Window::IDC_SPHERE_START, ControlKind::PushButton, IDS_TPW_START, 14, 107, 50, 14},
    {Window::IDC_SPHERE_STOP, ControlKind::PushButton, IDS_TPW_STOP, 70, 107, 50, 14},
    {IDC_STATIC, ControlKind::GroupBox, IDS_TPW_BY_HOLE, 163, 78, 90, 48},
    {Window::IDC_HOLE_START, ControlKind::PushButton, IDS_TPW_START, 170, 90, 76, 14},
    {Window::IDC_HOLE_STOP, ControlKind::PushButton, IDS_TPW_STOP, 170, 107, 76, 14},
    {IDC_STATIC, ControlKind::Static, IDS_TPW_MESSAGE, 7, 132, 60, 9},
    {Window::IDC_LOG, ControlKind::Edit, 0, 7, 142, 246, 84, ui::kReadOnly | ui::kMultiline},
    {Window::IDC_HELP, ControlKind::PushButton, IDS_TPW_HELP, 7, 232, 50, 14},
    {Window::IDC_SAVE, ControlKind::PushButton, IDS_TPW_SAVE, 149, 232, 50, 14},
    {Window::IDC_CLOSE, ControlKind::PushButton, ui::IDS_BUTTON_CLOSE, 203, 232, 50, 14, ui::kDefault},
};

// The three pictures use IDC_TP_HELP_PICTURES, the ids OnInitDialog looks up. Each is 80 by 80
// under its step text, in columns that start 100 apart, at 14, 114 and 214.
constexpr ui::ControlTemplate kHelpControls[] = {
    {IDC_STATIC, ControlKind::GroupBox, IDS_TPH_METHOD, 7, 4, 306, 150},
    {IDC_STATIC, ControlKind::Static, IDS_TPH_STEP1, 14, 18, 96, 20},
    {IDC_TP_HELP_PICTURES[0], ControlKind::Picture, 0, 20, 42, 80, 80},
    {IDC_STATIC, ControlKind::Static, IDS_TPH_STEP2, 114, 18, 96, 20},
    {IDC_TP_HELP_PICTURES[1], ControlKind::Picture, 0, 120, 42, 80, 80},
    {IDC_STATIC, ControlKind::Static, IDS_TPH_STEP3, 214, 18, 96, 20},
    {IDC_TP_HELP_PICTURES[2], ControlKind::Picture, 0, 220, 42, 80, 80},
    {IDC_STATIC, ControlKind::Static, IDS_TPH_NOTE, 14, 130, 292, 18},
    {platform::IDOK, ControlKind::PushButton, ui::IDS_BUTTON_OK, 263, 160, 50, 14, ui::kDefault},
};

// Each template is an id, a caption text, a width, a height and its controls. The window is 260
// wide: its rightmost controls end at 7 + 246 = 253, leaving the same margin of 7 as on the left.
// It is 253 high: the button row ends at 232 + 14 = 246, plus 7.
constexpr ui::DialogTemplate kWindowTemplate = {Window::kTemplateId, IDS_TPW_CAPTION, 260, 253, kWindowControls};
// The help window's OK button ends at 263 + 50 = 313 across and at 160 + 14 = 174 down, leaving 7
// to the 320 by 181 border.
constexpr ui::DialogTemplate kHelpTemplate = {kTouchProbeHelpTemplateId, IDS_TPH_CAPTION, 320, 181, kHelpControls};

}  // namespace

// The templates also name ui::IDS_BUTTON_CLOSE and ui::IDS_BUTTON_OK besides this file's own
// texts, and the window strings are registered here together with them.
void RegisterTouchProbeResources() {
  ui::RegisterWindowStrings();
  platform::RegisterTranslations(kTexts);
  ui::RegisterDialogTemplate(kWindowTemplate);
  ui::RegisterDialogTemplate(kHelpTemplate);
}
