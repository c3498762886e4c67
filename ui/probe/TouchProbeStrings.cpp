/*
 * Registers the log and message-box texts of the touch-probe calibration with the platform string
 * table, each in English, French, German and Japanese. The table covers these strings only, with
 * no dialog template.
 */
#include "TouchProbeStrings.h"

#include "FileUtils.h"
#include "StringTable.h"

namespace {

// Besides the calibration texts, this table holds IDS_NOT_A_VALID_NUMBER, whose %s takes the text
// that failed to read as a sphere diameter. Every log line ends with carriage return and line
// feed, the form the log's last-line removal expects. Each language keeps the English conversions
// in the same order.
constexpr platform::StringTranslation kTexts[] = {
    {IDS_TP_DATA_NOT_CONFORM, L"Data not conform or more data needed\r\n",
     L"Données non conformes ou insuffisantes\r\n", L"Daten nicht konform oder zu wenige Daten\r\n",
     L"データが不適合か、データが不足しています\r\n"},
    {IDS_TP_NOT_SAVED, L"Touch probe calibration not saved. Are you sure you want to continue?",
     L"La calibration du palpeur n'est pas enregistrée. Voulez-vous vraiment continuer ?",
     L"Die Tasterkalibrierung wurde nicht gespeichert. Möchten Sie wirklich fortfahren?",
     L"タッチプローブのキャリブレーションは保存されていません。続行しますか?"},
    {IDS_NOT_A_VALID_NUMBER, L"%s is not a valid number", L"%s n'est pas un nombre valide",
     L"%s ist keine gültige Zahl", L"%s は有効な数値ではありません"},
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

}  // namespace

// Registers this one table only; RegisterTouchProbeResources is what adds the window templates.
void RegisterTouchProbeStrings() { platform::RegisterTranslations(kTexts); }
