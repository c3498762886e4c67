/*
 * Holds the driver's calibration texts as one table whose rows each give an id from
 * CalibrationStrings.h and its text in the four languages, and hands the table to the platform
 * string table when RegisterCalibrationStrings runs. Each row that has a %s has exactly one in
 * every language, so one argument fills any of them. A '&' marks a button's shortcut letter, which
 * the Japanese texts put in parentheses after the word, and '\\' in a literal gives the single
 * backslash of the menu path.
 */
#include "CalibrationStrings.h"

#include "StringTable.h"

namespace {

// English, French, German and Japanese.
constexpr platform::StringTranslation kTexts[] = {
    {IDS_TARGET_NOT_READ,
     L"File %s can not be read.\nCheck your data with the setup utility and retry.",
     L"Le fichier %s ne peut pas être lu.\nVérifiez vos données avec l'utilitaire de configuration et recommencez.",
     L"Die Datei %s kann nicht gelesen werden.\nPrüfen Sie Ihre Daten mit dem Setup-Programm und versuchen Sie es "
     L"erneut.",
     L"ファイル %s を読み込めません。\nセットアップ ユーティリティでデータを確認して、やり直してください。"},
    {IDS_TARGET_NOT_CALIBRATED,
     L"No calibration found. Please calibrate scanner %s before running the digitization process.",
     L"Aucune calibration trouvée. Calibrez le capteur %s avant de lancer la numérisation.",
     L"Keine Kalibration gefunden. Bitte kalibrieren Sie den Scanner %s, bevor Sie die Digitalisierung starten.",
     L"キャリブレーションが見つかりません。デジタイズを開始する前にスキャナー %s をキャリブレーションしてください。"},
    {IDS_NO_CURRENT_TARGET,
     L"No calibration found. Please define the calibration with the Setup Program.",
     L"Aucune calibration trouvée. Définissez la calibration avec le programme de configuration.",
     L"Keine Kalibration gefunden. Bitte legen Sie die Kalibration mit dem Setup-Programm fest.",
     L"キャリブレーションが見つかりません。セットアップ プログラムでキャリブレーションを定義してください。"},
    {IDS_NO_CALIBRATION_FILE,
     L"No calibration file is defined. Please choose a calibration (Setup \\ Select Calibration).",
     L"Aucun fichier de calibration n'est défini. Choisissez une calibration (Configuration \\ Sélection d'une "
     L"calibration).",
     L"Keine Kalibrationsdatei festgelegt. Bitte wählen Sie eine Kalibration (Setup \\ Kalibration auswählen).",
     L"キャリブレーション ファイルが定義されていません。キャリブレーションを選択してください (セットアップ \\ "
     L"キャリブレーションの選択)。"},
    {IDS_SELECT_CALIBRATION_TITLE,
     L"Select Calibration",
     L"Sélection d'une calibration",
     L"Kalibration auswählen",
     L"キャリブレーションの選択"},
    {IDS_SELECT_CALIBRATION_OK, L"&OK", L"&OK", L"&OK", L"OK(&O)"},
    {IDS_SELECT_CALIBRATION_CANCEL, L"&Cancel", L"&Annuler", L"&Abbrechen", L"キャンセル(&C)"},
};

}  // namespace

// The whole table goes in one call, so a new id needs a row here as well as its constant in the
// header.
void RegisterCalibrationStrings() { platform::RegisterTranslations(kTexts); }
