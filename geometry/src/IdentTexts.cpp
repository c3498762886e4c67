#include "IdentTexts.h"

#include <mutex>

#include "StringTable.h"

namespace {

using platform::StringResource;

constexpr StringResource kEnglish[] = {
    {IDS_IDENT_CANNOT_IDENTIFY_DIAMETER, L"Can not identify the diameter."},
    {IDS_IDENT_FILTERING, L"Filtering: %d/%d laser lines kept"},
    {IDS_IDENT_POSITIONS_NOT_VARIED, L"The positions of the machine are not varied enough."},
    {IDS_IDENT_FIRST_STEP_PASSED, L"First step passed ..."},
    {IDS_IDENT_MATRIX,
     L"Matrix:\r\nX=%6.3lf  Y=%6.3lf  Z=%6.3lf  A=%6.3lf  B=%6.3lf  C=%6.3lf\r\n"
     L"Sphere center : X=%6.3lf  Y=%6.3lf  Z=%6.3lf\r\n"},
    {IDS_IDENT_POSITIONS_TOO_CLOSE, L"Warning: positions are too close"},
    {IDS_IDENT_INCORRECT_DIAMETER, L"Warning: incorrect diameter"},
    {IDS_IDENT_NOT_ENOUGH_DATA, L"Warning: Not enough data"},
    {IDS_IDENT_REGRESSION_FAILED, L"Regression failed\r\n"},
};

constexpr StringResource kFrench[] = {
    {IDS_IDENT_CANNOT_IDENTIFY_DIAMETER, L"Impossible d'identifier le diamètre."},
    {IDS_IDENT_FILTERING, L"Filtrage : %d/%d lignes laser conservées"},
    {IDS_IDENT_POSITIONS_NOT_VARIED, L"Les positions de la machine ne sont pas assez variées."},
    {IDS_IDENT_FIRST_STEP_PASSED, L"Première étape franchie ..."},
    {IDS_IDENT_MATRIX,
     L"Matrice :\r\nX=%6.3lf  Y=%6.3lf  Z=%6.3lf  A=%6.3lf  B=%6.3lf  C=%6.3lf\r\n"
     L"Centre de la sphère : X=%6.3lf  Y=%6.3lf  Z=%6.3lf\r\n"},
    {IDS_IDENT_POSITIONS_TOO_CLOSE, L"Attention : les positions sont trop proches"},
    {IDS_IDENT_INCORRECT_DIAMETER, L"Attention : diamètre incorrect"},
    {IDS_IDENT_NOT_ENOUGH_DATA, L"Attention : pas assez de données"},
    {IDS_IDENT_REGRESSION_FAILED, L"La régression a échoué\r\n"},
};

constexpr StringResource kGerman[] = {
    {IDS_IDENT_CANNOT_IDENTIFY_DIAMETER, L"Der Durchmesser kann nicht bestimmt werden."},
    {IDS_IDENT_FILTERING, L"Filterung: %d/%d Laserlinien behalten"},
    {IDS_IDENT_POSITIONS_NOT_VARIED, L"Die Positionen der Maschine sind nicht verschieden genug."},
    {IDS_IDENT_FIRST_STEP_PASSED, L"Erster Schritt abgeschlossen ..."},
    {IDS_IDENT_MATRIX,
     L"Matrix:\r\nX=%6.3lf  Y=%6.3lf  Z=%6.3lf  A=%6.3lf  B=%6.3lf  C=%6.3lf\r\n"
     L"Kugelmittelpunkt : X=%6.3lf  Y=%6.3lf  Z=%6.3lf\r\n"},
    {IDS_IDENT_POSITIONS_TOO_CLOSE, L"Warnung: Die Positionen liegen zu nahe beieinander"},
    {IDS_IDENT_INCORRECT_DIAMETER, L"Warnung: falscher Durchmesser"},
    {IDS_IDENT_NOT_ENOUGH_DATA, L"Warnung: nicht genügend Daten"},
    {IDS_IDENT_REGRESSION_FAILED, L"Regression fehlgeschlagen\r\n"},
};

constexpr StringResource kJapanese[] = {
    {IDS_IDENT_CANNOT_IDENTIFY_DIAMETER, L"直径を特定できません。"},
    {IDS_IDENT_FILTERING, L"フィルタリング: %d/%d 本のレーザーラインを保持"},
    {IDS_IDENT_POSITIONS_NOT_VARIED, L"機械の位置のばらつきが不十分です。"},
    {IDS_IDENT_FIRST_STEP_PASSED, L"第1段階完了 ..."},
    {IDS_IDENT_MATRIX,
     L"行列:\r\nX=%6.3lf  Y=%6.3lf  Z=%6.3lf  A=%6.3lf  B=%6.3lf  C=%6.3lf\r\n"
     L"球の中心 : X=%6.3lf  Y=%6.3lf  Z=%6.3lf\r\n"},
    {IDS_IDENT_POSITIONS_TOO_CLOSE, L"警告: 位置が近すぎます"},
    {IDS_IDENT_INCORRECT_DIAMETER, L"警告: 直径が正しくありません"},
    {IDS_IDENT_NOT_ENOUGH_DATA, L"警告: データが不足しています"},
    {IDS_IDENT_REGRESSION_FAILED, L"回帰計算に失敗しました\r\n"},
};

}  // namespace

void RegisterIdentStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    platform::RegisterStrings(platform::LANG_ENGLISH_US, kEnglish);
    platform::RegisterStrings(platform::LANG_FRENCH, kFrench);
    platform::RegisterStrings(platform::LANG_GERMAN, kGerman);
    platform::RegisterStrings(platform::LANG_JAPANESE, kJapanese);
  });
}
