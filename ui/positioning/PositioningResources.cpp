/*
 * Holds the texts of the positioning command and window in four languages, plus the control
 * layouts of the main window and two help windows. It registers them with the platform's string
 * table and dialog-template registry once per process. kTexts pairs each id, from the header's
 * PositioningStringId or the local TemplateTextId, with its English, French, German and Japanese
 * text. The control tables use those ids for their captions. Each of the three DialogTemplate
 * constants ties a template id, a caption id and a size to one control table, and
 * RegisterPositioningResources hands texts and templates over on its first call only.
 */
#include "PositioningResources.h"

#include "CQV_DialogPositioning.h"
#include "DialogTemplate.h"
#include "MessageBox.h"
#include "StringTable.h"
#include "WindowStrings.h"

namespace {

// Texts of the templates.
enum TemplateTextId : unsigned {
  // The template texts count up one by one from 19900, so IDS_PW_CLOSE is 19915, and the header's
  // IDS_POS_SUPPORT_UNKNOWN takes the next value, 19916. Inserting an entry here shifts every
  // later id and makes the last one collide with it.
  IDS_PW_CAPTION = 19900,
  IDS_PW_INDEX_NAME,
  IDS_PW_ADD,
  IDS_PW_DELETE,
  IDS_PW_HELP,
  IDS_PW_SCANNER,
  IDS_PW_SWITCH_ON,
  IDS_PW_SWITCH_OFF,
  IDS_PW_HIDE_ORIGINAL,
  IDS_PW_DELETE_SCAN,
  IDS_PW_RELOAD_SCAN,
  IDS_PW_DIAMETER,
  IDS_PW_SUPPORT,
  IDS_PW_COMPUTE,
  IDS_PW_SAVE,
  IDS_PW_CLOSE,
  // The help texts start from their own base and run from 1500000 to 1500003.
  IDS_PH_CAPTION = 1500000,
  IDS_PH_ARM,
  IDS_PH_MACHINE,
  IDS_PH_COMMON,
};

// Keep the format specifiers identical and in the same order in all four languages. The diameter
// result has a %6.3lf, a %c and two more %6.3lf; the distance warning has two %.3f; the index
// texts have one %s. Each language picks its own & mnemonic letter, for example o for Compute in
// English and a in French, with a (&X) suffix in Japanese.
constexpr platform::StringTranslation kTexts[] = {
    {IDS_POSITIONING_COMMAND, L"Positioning", L"Positionnement", L"Positionierung", L"位置決め"},
    {IDS_POS_INDEX_EXISTS, L"Error: index %s already exists.", L"Erreur : l'index %s existe déjà.",
     L"Fehler: Index %s existiert bereits.", L"エラー: インデックス %s は既に存在します。"},
    {IDS_POS_NOT_SAVED, L"Positioning not saved. Are you sure you want to continue?",
     L"Le positionnement n'est pas enregistré. Voulez-vous vraiment continuer ?",
     L"Die Positionierung wurde nicht gespeichert. Möchten Sie wirklich fortfahren?",
     L"位置決めは保存されていません。続行しますか?"},
    {IDS_POS_DELETE_SCAN, L"Are you sure you want to delete the scanned sphere?",
     L"Voulez-vous vraiment effacer la sphère numérisée ?", L"Möchten Sie die gescannte Kugel wirklich löschen?",
     L"スキャンした球を削除しますか?"},
    {IDS_POS_DIAMETER_RESULT, L"Diameter = %6.3lf mm (%c%6.3lf)\r\nStandard Deviation = %6.3lf",
     L"Diamètre = %6.3lf mm (%c%6.3lf)\r\nÉcart type = %6.3lf",
     L"Durchmesser = %6.3lf mm (%c%6.3lf)\r\nStandardabweichung = %6.3lf",
     L"直径 = %6.3lf mm (%c%6.3lf)\r\n標準偏差 = %6.3lf"},
    {IDS_POS_INCORRECT_DIAMETER, L"Warning: incorrect diameter", L"Attention : diamètre incorrect",
     L"Achtung: falscher Durchmesser", L"警告: 直径が正しくありません"},
    {IDS_POS_DIAMETER_TOO_FAR,
     L"Warning ! The calculated diameter (%.3f mm) is too far from the real diameter (%.3f mm). Please check your "
     L"sphere diameter.",
     L"Attention ! Le diamètre calculé (%.3f mm) est trop éloigné du diamètre réel (%.3f mm). Vérifiez le diamètre "
     L"de votre sphère.",
     L"Achtung! Der berechnete Durchmesser (%.3f mm) weicht zu stark vom tatsächlichen Durchmesser (%.3f mm) ab. "
     L"Bitte prüfen Sie den Kugeldurchmesser.",
     L"警告! 計算された直径 (%.3f mm) が実際の直径 (%.3f mm) から離れすぎています。球の直径を確認してください。"},
    {IDS_POS_GENERAL_ERROR, L"General error, change video settings",
     L"Erreur générale, changez les réglages vidéo", L"Allgemeiner Fehler, Videoeinstellungen ändern",
     L"一般エラーです。ビデオ設定を変更してください"},
    {IDS_POS_DELETE_INDEX, L"Are you sure you want to delete index %s?", L"Voulez-vous vraiment effacer l'index %s ?",
     L"Möchten Sie den Index %s wirklich löschen?", L"インデックス %s を削除しますか?"},
    {IDS_PW_CAPTION, L"Positioning", L"Positionnement", L"Positionierung", L"位置決め"},
    {IDS_PW_INDEX_NAME, L"Index name", L"Nom de l'index", L"Indexname", L"インデックス名"},
    {IDS_PW_ADD, L"Add...", L"Ajouter...", L"Hinzufügen...", L"追加..."},
    {IDS_PW_DELETE, L"Delete", L"Effacer", L"Löschen", L"削除"},
    {IDS_PW_HELP, L"Process Help", L"Aide", L"Hilfe zum Ablauf", L"手順のヘルプ"},
    {IDS_PW_SCANNER, L"Scanner :", L"Capteur :", L"Scanner:", L"スキャナー :"},
    {IDS_PW_SWITCH_ON, L"Switch on", L"Allumer", L"Einschalten", L"オン"},
    {IDS_PW_SWITCH_OFF, L"Switch off", L"Éteindre", L"Ausschalten", L"オフ"},
    {IDS_PW_HIDE_ORIGINAL, L"Hide original scan", L"Cacher la numérisation d'origine", L"Originalscan ausblenden",
     L"元のスキャンを隠す"},
    {IDS_PW_DELETE_SCAN, L"&Delete scan", L"&Effacer la numérisation", L"Scan &löschen", L"スキャンを削除(&D)"},
    {IDS_PW_RELOAD_SCAN, L"&Reload scan", L"&Recharger la numérisation", L"Scan &neu laden",
     L"スキャンを再読み込み(&R)"},
    {IDS_PW_DIAMETER, L"Sphere diameter (mm) :", L"Diamètre de la sphère (mm) :", L"Kugeldurchmesser (mm):",
     L"球の直径 (mm) :"},
    {IDS_PW_SUPPORT, L"Support Direction", L"Direction du support", L"Richtung der Halterung", L"支持方向"},
    {IDS_PW_COMPUTE, L"C&ompute", L"C&alculer", L"&Berechnen", L"計算(&O)"},
    {IDS_PW_SAVE, L"&Save", L"&Enregistrer", L"&Speichern", L"保存(&S)"},
    {IDS_PW_CLOSE, L"&Close", L"&Fermer", L"Schl&ießen", L"閉じる(&C)"},
    {IDS_POS_SUPPORT_UNKNOWN, L"Unknown", L"Inconnue", L"Unbekannt", L"不明"},
    {IDS_PH_CAPTION, L"Positioning help", L"Aide du positionnement", L"Hilfe zur Positionierung", L"位置決めのヘルプ"},
    {IDS_PH_ARM,
     L"- Scan the sphere following the 6 orientations, collecting at least 20 laser lines per orientation.\n"
     L"- Use [Scan], [Pause] and [Stop] buttons",
     L"- Numérisez la sphère selon les 6 orientations, au moins 20 lignes laser par orientation.\n"
     L"- Utilisez les boutons [Scan], [Pause] et [Stop]",
     L"- Scannen Sie die Kugel in den 6 Orientierungen, mindestens 20 Laserlinien je Orientierung.\n"
     L"- Verwenden Sie die Schaltflächen [Scan], [Pause] und [Stop]",
     L"- 6 つの向きで球をスキャンし、向きごとに 20 本以上のレーザーラインを集めてください。\n"
     L"- [Scan]、[Pause]、[Stop] ボタンを使用してください"},
    {IDS_PH_MACHINE,
     L"- Move the machine to scan the sphere following the recommended toolpath, collecting at least 100 laser "
     L"lines.\n- Use [Scan], [Pause] and [Stop] buttons.",
     L"- Déplacez la machine pour numériser la sphère selon la trajectoire recommandée, au moins 100 lignes laser.\n"
     L"- Utilisez les boutons [Scan], [Pause] et [Stop].",
     L"- Bewegen Sie die Maschine entlang der empfohlenen Bahn über die Kugel, mindestens 100 Laserlinien.\n"
     L"- Verwenden Sie die Schaltflächen [Scan], [Pause] und [Stop].",
     L"- 推奨経路に沿ってマシンを動かして球をスキャンし、100 本以上のレーザーラインを集めてください。\n"
     L"- [Scan]、[Pause]、[Stop] ボタンを使用してください。"},
    {IDS_PH_COMMON,
     L"- [Delete scan] removes the scanned sphere; [Pause] keeps it and lets you move to another orientation.\n"
     L"- In the view: right button to rotate, Shift and Ctrl to select, Delete to remove the selection.\n"
     L"- [Compute] finds the scanner's position, [Save] stores it, [Close] ends.",
     L"- [Effacer la numérisation] supprime la sphère numérisée ; [Pause] la garde et permet de changer "
     L"d'orientation.\n- Dans la vue : bouton droit pour tourner, Maj et Ctrl pour sélectionner, Suppr pour "
     L"effacer la sélection.\n- [Calculer] trouve la position du capteur, [Enregistrer] la mémorise, [Fermer] "
     L"termine.",
     L"- [Scan löschen] entfernt die gescannte Kugel; [Pause] behält sie und erlaubt eine neue Orientierung.\n"
     L"- In der Ansicht: rechte Maustaste zum Drehen, Umschalt und Strg zum Auswählen, Entf zum Löschen.\n"
     L"- [Berechnen] bestimmt die Lage des Scanners, [Speichern] speichert sie, [Schließen] beendet.",
     L"- [スキャンを削除] でスキャンした球を消去し、[Pause] で保持したまま向きを変えられます。\n"
     L"- ビュー: 右ボタンで回転、Shift と Ctrl で選択、Delete で選択を削除。\n"
     L"- [計算] でスキャナーの位置を求め、[保存] で保存し、[閉じる] で終了します。"},
};

using ui::ControlKind;
using ui::IDC_STATIC;
using Window = CQV_DialogPositioning;

// The numbers after the text id fit x, y, width and height, followed by optional style flags. The
// view spans x 7 to 267, and the right-hand column runs from 275 to 275 + 143 = 418, seven units
// inside the window's width of 425. Controls with text id 0 get no template text.
constexpr ui::ControlTemplate kWindowControls[] = {
    {Window::IDC_VIEW, ControlKind::Placeholder, 0, 7, 7, 260, 286},
    {Window::IDC_INDEX_LABEL, ControlKind::Static, IDS_PW_INDEX_NAME, 275, 9, 50, 9},
    {Window::IDC_INDEX, ControlKind::ComboBox, 0, 328, 7, 90, 60},
    {Window::IDC_ADD_INDEX, ControlKind::PushButton, IDS_PW_ADD, 328, 23, 44, 14},
    {Window::IDC_DELETE_INDEX, ControlKind::PushButton, IDS_PW_DELETE, 374, 23, 44, 14},
    {Window::IDC_SCAN, ControlKind::CheckBox, 0, 275, 44, 44, 24, ui::kPushLike},
    {Window::IDC_PAUSE, ControlKind::CheckBox, 0, 324, 44, 44, 24, ui::kPushLike},
    {Window::IDC_STOP, ControlKind::CheckBox, 0, 373, 44, 44, 24, ui::kPushLike},
    {Window::IDC_HELP, ControlKind::PushButton, IDS_PW_HELP, 275, 74, 70, 14},
    {Window::IDC_SCANNER_LABEL, ControlKind::Static, IDS_PW_SCANNER, 275, 96, 40, 9},
    {Window::IDC_SWITCH_ON, ControlKind::PushButton, IDS_PW_SWITCH_ON, 318, 93, 48, 14},
    {Window::IDC_SWITCH_OFF, ControlKind::PushButton, IDS_PW_SWITCH_OFF, 370, 93, 48, 14},
    {Window::IDC_HIDE_ORIGINAL, ControlKind::CheckBox, IDS_PW_HIDE_ORIGINAL, 275, 114, 143, 10},
    {Window::IDC_DELETE_SCAN, ControlKind::PushButton, IDS_PW_DELETE_SCAN, 275, 128, 70, 14},
    {Window::IDC_RELOAD_SCAN, ControlKind::PushButton, IDS_PW_RELOAD_SCAN, 348, 128, 70, 14},
    {IDC_STATIC, ControlKind::Static, IDS_PW_DIAMETER, 275, 150, 90, 9},
    {Window::IDC_SPHERE_DIAMETER, ControlKind::Edit, 0, 368, 148, 50, 13},
    {IDC_STATIC, ControlKind::GroupBox, IDS_PW_SUPPORT, 275, 164, 143, 30},
    {Window::IDC_SUPPORT_DIRECTION, ControlKind::ComboBox, 0, 282, 176, 129, 80},
    {Window::IDC_COMPUTE, ControlKind::PushButton, IDS_PW_COMPUTE, 275, 200, 45, 14, ui::kDefault},
    {Window::IDC_SAVE, ControlKind::PushButton, IDS_PW_SAVE, 324, 200, 45, 14},
    {Window::IDC_CLOSE, ControlKind::PushButton, IDS_PW_CLOSE, 373, 200, 45, 14},
    {Window::IDC_MESSAGES, ControlKind::Edit, 0, 275, 218, 143, 64, ui::kReadOnly | ui::kMultiline},
    {Window::IDC_PROGRESS, ControlKind::ProgressBar, 0, 275, 286, 143, 7},
};

// The arm help puts its text beside the picture at x 214 and the common text beneath. The OK
// button ends at 148 + 14 = 162, seven units above the template's height of 169.
constexpr ui::ControlTemplate kArmHelpControls[] = {
    {IDC_STATIC, ControlKind::Static, IDS_PH_ARM, 7, 7, 200, 40},
    {IDC_POS_HELP_PICTURE, ControlKind::Picture, 0, 214, 7, 80, 80},
    {IDC_STATIC, ControlKind::Static, IDS_PH_COMMON, 7, 92, 287, 50},
    {platform::IDOK, ControlKind::PushButton, ui::IDS_BUTTON_OK, 244, 148, 50, 14, ui::kDefault},
};

// Having no picture, the machine help stacks its two texts at full width. The OK button ends at
// 106 + 14 = 120, seven units above the height of 127.
constexpr ui::ControlTemplate kMachineHelpControls[] = {
    {IDC_STATIC, ControlKind::Static, IDS_PH_MACHINE, 7, 7, 287, 40},
    {IDC_STATIC, ControlKind::Static, IDS_PH_COMMON, 7, 50, 287, 50},
    {platform::IDOK, ControlKind::PushButton, ui::IDS_BUTTON_OK, 244, 106, 50, 14, ui::kDefault},
};

// The view and the progress bar both end at 293, seven units above the window's height of 300.
constexpr ui::DialogTemplate kWindowTemplate = {Window::kTemplateId, IDS_PW_CAPTION, 425, 300, kWindowControls};
constexpr ui::DialogTemplate kArmHelpTemplate = {kPositioningArmHelpTemplateId, IDS_PH_CAPTION, 301, 169,
                                                 kArmHelpControls};
constexpr ui::DialogTemplate kMachineHelpTemplate = {kPositioningMachineHelpTemplateId, IDS_PH_CAPTION, 301, 127,
                                                     kMachineHelpControls};

}  // namespace

// The lambda initialises the local static on the first call only, and C++ runs that initialisation
// once even when calls race, so later calls skip the whole body.
void RegisterPositioningResources() {
  static const bool registered = [] {
    ui::RegisterWindowStrings();
    platform::RegisterTranslations(kTexts);
    ui::RegisterDialogTemplate(kWindowTemplate);
    ui::RegisterDialogTemplate(kArmHelpTemplate);
    ui::RegisterDialogTemplate(kMachineHelpTemplate);
    return true;
  }();
  (void)registered;
}
