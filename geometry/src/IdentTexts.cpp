/*
 * Holds the identification's user messages, each keyed by an IDS_ identifier with one text in each
 * of four languages, and registers the whole table in one call. Several texts are printf-style
 * formats. The filtering text takes two integers. The matrix text takes six doubles for X, Y, Z,
 * A, B and C, then three for the sphere centre. Every translation keeps the same specifiers in the
 * same order as the English one, because callers pass the same arguments whichever language is
 * shown.
 */
#include "IdentTexts.h"

#include "StringTable.h"

namespace {

// English, French, German and Japanese.
constexpr platform::StringTranslation kTexts[] = {
    {IDS_IDENT_CANNOT_IDENTIFY_DIAMETER,
     L"Can not identify the diameter.",
     L"Impossible d'identifier le diamètre.",
     L"Der Durchmesser kann nicht bestimmt werden.",
     L"直径を特定できません。"},
    {IDS_IDENT_FILTERING,
     L"Filtering: %d/%d laser lines kept",
     L"Filtrage : %d/%d lignes laser conservées",
     L"Filterung: %d/%d Laserlinien behalten",
     L"フィルタリング: %d/%d 本のレーザーラインを保持"},
    {IDS_IDENT_POSITIONS_NOT_VARIED,
     L"The positions of the machine are not varied enough.",
     L"Les positions de la machine ne sont pas assez variées.",
     L"Die Positionen der Maschine sind nicht verschieden genug.",
     L"機械の位置のばらつきが不十分です。"},
    {IDS_IDENT_FIRST_STEP_PASSED,
     L"First step passed ...",
     L"Première étape franchie ...",
     L"Erster Schritt abgeschlossen ...",
     L"第1段階完了 ..."},
    {IDS_IDENT_MATRIX,
     L"Matrix:\r\nX=%6.3lf  Y=%6.3lf  Z=%6.3lf  A=%6.3lf  B=%6.3lf  C=%6.3lf\r\n"
     L"Sphere center : X=%6.3lf  Y=%6.3lf  Z=%6.3lf\r\n",
     L"Matrice :\r\nX=%6.3lf  Y=%6.3lf  Z=%6.3lf  A=%6.3lf  B=%6.3lf  C=%6.3lf\r\n"
     L"Centre de la sphère : X=%6.3lf  Y=%6.3lf  Z=%6.3lf\r\n",
     L"Matrix:\r\nX=%6.3lf  Y=%6.3lf  Z=%6.3lf  A=%6.3lf  B=%6.3lf  C=%6.3lf\r\n"
     L"Kugelmittelpunkt : X=%6.3lf  Y=%6.3lf  Z=%6.3lf\r\n",
     L"行列:\r\nX=%6.3lf  Y=%6.3lf  Z=%6.3lf  A=%6.3lf  B=%6.3lf  C=%6.3lf\r\n"
     L"球の中心 : X=%6.3lf  Y=%6.3lf  Z=%6.3lf\r\n"},
    {IDS_IDENT_POSITIONS_TOO_CLOSE,
     L"Warning: positions are too close",
     L"Attention : les positions sont trop proches",
     L"Warnung: Die Positionen liegen zu nahe beieinander",
     L"警告: 位置が近すぎます"},
    {IDS_IDENT_INCORRECT_DIAMETER,
     L"Warning: incorrect diameter",
     L"Attention : diamètre incorrect",
     L"Warnung: falscher Durchmesser",
     L"警告: 直径が正しくありません"},
    {IDS_IDENT_NOT_ENOUGH_DATA,
     L"Warning: Not enough data",
     L"Attention : pas assez de données",
     L"Warnung: nicht genügend Daten",
     L"警告: データが不足しています"},
    {IDS_IDENT_REGRESSION_FAILED,
     L"Regression failed\r\n",
     L"La régression a échoué\r\n",
     L"Regression fehlgeschlagen\r\n",
     L"回帰計算に失敗しました\r\n"},
};

}  // namespace

// Must run before any of these identifiers is looked up. The table has static storage, so its
// texts stay valid for as long as the registration refers to them.
void RegisterIdentStrings() { platform::RegisterTranslations(kTexts); }
