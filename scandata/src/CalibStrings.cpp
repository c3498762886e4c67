/*
 * Registers the calibration-file messages, each string ID paired with its English, French, German
 * and Japanese text. The unknown-sensor message has a shorter wording when XELTO_DRIVER_BUILD is
 * defined and a wording that names the program otherwise.
 */
#include "CalibStrings.h"

#include "StringTable.h"

namespace {

// English, French, German and Japanese.
constexpr platform::StringTranslation kTexts[] = {
    {IDS_CALIB_FILE_NOT_VALID, L"File %s is not valid.", L"Le fichier %s n'est pas valide.",
     L"Die Datei %s ist ungültig.", L"ファイル %s は無効です。"},
#ifdef XELTO_DRIVER_BUILD
    {IDS_CALIB_UNKNOWN_SENSOR, L"Error! The sensor type is not recognized. Check your calibration file.",
     L"Erreur ! Le type de capteur n'est pas reconnu. Vérifiez votre fichier de calibration.",
     L"Fehler! Der Sensortyp wird nicht erkannt. Prüfen Sie Ihre Kalibrierdatei.",
     L"エラー: センサーの種類を認識できません。キャリブレーションファイルを確認してください。"},
#else
    {IDS_CALIB_UNKNOWN_SENSOR,
     L"Error! The sensor type is not recognized by the program. Check your calibration file.",
     L"Erreur ! Le type de capteur n'est pas reconnu par le programme. Vérifiez votre fichier de "
     L"calibration.",
     L"Fehler! Der Sensortyp wird vom Programm nicht erkannt. Prüfen Sie Ihre Kalibrierdatei.",
     L"エラー: センサーの種類がプログラムで認識されません。キャリブレーションファイルを確認してください。"},
#endif
};

}  // namespace

// The whole table goes to RegisterTranslations at once. The not-valid message keeps its %s
// placeholder for the file name.
void RegisterCalibStrings() { platform::RegisterTranslations(kTexts); }
