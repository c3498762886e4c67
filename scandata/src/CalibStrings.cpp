#include "CalibStrings.h"

#include <mutex>

#include "StringTable.h"

namespace {

struct CalibTexts {
  unsigned language;
  const wchar_t* fileNotValid;
  const wchar_t* unknownSensor;
};

#ifdef XELTO_DRIVER_BUILD
constexpr CalibTexts kTexts[] = {
    {platform::LANG_ENGLISH_US, L"File %s is not valid.",
     L"Error! The sensor type is not recognized. Check your calibration file."},
    {platform::LANG_FRENCH, L"Le fichier %s n'est pas valide.",
     L"Erreur ! Le type de capteur n'est pas reconnu. Vérifiez votre fichier de calibration."},
    {platform::LANG_GERMAN, L"Die Datei %s ist ungültig.",
     L"Fehler! Der Sensortyp wird nicht erkannt. Prüfen Sie Ihre Kalibrierdatei."},
    {platform::LANG_JAPANESE, L"ファイル %s は無効です。",
     L"エラー: センサーの種類を認識できません。キャリブレーションファイルを確認してください。"},
};
#else
constexpr CalibTexts kTexts[] = {
    {platform::LANG_ENGLISH_US, L"File %s is not valid.",
     L"Error! The sensor type is not recognized by the program. Check your calibration file."},
    {platform::LANG_FRENCH, L"Le fichier %s n'est pas valide.",
     L"Erreur ! Le type de capteur n'est pas reconnu par le programme. Vérifiez votre fichier de "
     L"calibration."},
    {platform::LANG_GERMAN, L"Die Datei %s ist ungültig.",
     L"Fehler! Der Sensortyp wird vom Programm nicht erkannt. Prüfen Sie Ihre Kalibrierdatei."},
    {platform::LANG_JAPANESE, L"ファイル %s は無効です。",
     L"エラー: センサーの種類がプログラムで認識されません。キャリブレーションファイルを確認してください。"},
};
#endif

}  // namespace

void RegisterCalibStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const CalibTexts& texts : kTexts) {
      platform::RegisterString(texts.language, IDS_CALIB_FILE_NOT_VALID, texts.fileNotValid);
      platform::RegisterString(texts.language, IDS_CALIB_UNKNOWN_SENSOR, texts.unknownSensor);
    }
  });
}
