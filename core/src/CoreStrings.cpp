/*
 * Maps the core's error codes to string ids, supplies the texts of those ids in four languages to
 * the platform string table, and picks which language that table serves. A caller turns a code
 * into an id with ErrorStringId, and the platform table then returns that id's text in the
 * language SelectCoreLanguage chose. Both tables are constant arrays. Adding an error therefore
 * needs an entry in kErrorTable and a text with the same id in kCoreTexts; a code with no entry in
 * kErrorTable gets id 0 and no text.
 */
#include "CoreStrings.h"

#include "StringTable.h"
#include "XeltoCoreTypes.h"

namespace {

// Error code -> string id.
struct ErrorEntry {
  // The QV_ERR_ value as the core stores it. ErrorStringId returns the id of the first entry that
  // holds this code.
  std::int32_t code;
  // The id under which kCoreTexts holds the text. The ids are not contiguous, and some numbers
  // inside the run have no entry, for example 3128, 3133 and 3150.
  unsigned stringId;
};

// This table is searched from the front. The no-error code maps to an id outside the 31xx run, and
// each id listed here has a matching entry in kCoreTexts. An id missing from kCoreTexts would
// still be returned, but the platform table would have no text for it.
constexpr ErrorEntry kErrorTable[] = {
    {QV_ERR_NONE, 32900},
    {QV_ERR_NO_SENSOR_CALIBRATION, 3103},
    {QV_ERR_BAD_INSTALLATION, 3104},
    {QV_ERR_SENSOR_OVERFLOW, 3105},
    {QV_ERR_CALIBRATION_FILE_NOT_FOUND, 3106},
    {QV_ERR_CALIBRATION_FILE_CORRUPTED, 3107},
    {QV_ERR_UNKNOW_MACHINE_TYPE, 3108},
    {QV_ERR_SCANLINE_BUFFER_EMPTY, 3109},
    {QV_ERR_SCANLINE_BUFFER_FULL, 3110},
    {QV_ERR_NULL_CALLBACK_FUNCTION, 3111},
    {QV_ERR_LUT_OVER_RANGE, 3112},
    {QV_ERR_LASER_POWER_OVER_RANGE, 3113},
    {QV_ERR_INTEGRATION_TIME_OVER_RANGE, 3114},
    {QV_ERR_ECU_CONNECTION, 3115},
    {QV_ERR_MACHINE_FILE, 3116},
    {QV_ERR_METHOD_OVER_RANGE, 3117},
    {QV_ERR_FREQUENCY_OVER_RANGE, 3118},
    {QV_ERR_PITCH_OVER_RANGE, 3119},
    {QV_ERR_INVALID_POSITIONING_MATRIX, 3120},
    {QV_ERR_VIDEO_SETTINGS_NOT_FOUND, 3121},
    {QV_ERR_SCANNER_MUTEX_TIMEOUT, 3122},
    {QV_ERR_MACHINE_MUTEX_TIMEOUT, 3123},
    {QV_ERR_POSITION_BUFFER_EMPTY, 3124},
    {QV_ERR_POSITION_BUFFER_FULL, 3125},
    {QV_ERR_NOT_INITIALIZED, 3126},
    {QV_ERR_NOT_IMPLEMENTED, 3127},
    {QV_ERR_MACHINE_TYPE_NOT_FOUND, 3129},
    {QV_ERR_SENSOR_NOT_CONNECTED, 3130},
    {QV_ERR_SENSOR_PARAMETERS, 3131},
    {QV_ERR_FILTER_OVER_RANGE, 3132},
    {QV_ERR_SENSOR_LOAD, 3135},
    {QV_ERR_MACHINE_UNINITIALIZED, 3136},
    {QV_ERR_NOT_ENOUGH_MEMORY, 3137},
    {QV_ERR_INDEX_OVER_RANGE, 3138},
    {QV_ERR_SCAN_WINDOW_OPENED, 3139},
    {QV_ERR_POSITIONING_WINDOW_OPENED, 3140},
    {QV_ERR_PLUG_NUMBER_OVER_RANGE, 3141},
    {QV_ERR_INTERNAL_ERROR, 3142},
    {QV_ERR_SERVER_NOT_FOUND, 3143},
    {QV_ERR_SOCKET, 3144},
    {QV_ERR_SCAN_IN_PROGRESS, 3145},
    {QV_ERR_DECIMATION_OVER_RANGE, 3148},
    {QV_ERR_SCAN_NOT_INITIALIZED, 3149},
    {QV_ERR_SCANNER_SWITCHED_OFF, 3151},
};

// The core's texts in English, French, German and Japanese.
constexpr platform::StringTranslation kCoreTexts[] = {
    {32900, L"No error", L"Pas d'erreur", L"Kein Fehler", L"エラーはありません"},
    {3103, L"No sensor calibration found.", L"Aucune calibration du capteur n'a été trouvée.",
     L"Keine Sensorkalibrierung gefunden.", L"センサーのキャリブレーションが見つかりません。"},
    {3104, L"Bad installation", L"Installation incorrecte", L"Fehlerhafte Installation",
     L"インストールが正しくありません"},
    {3105, L"Sensor overflow", L"Débordement du capteur", L"Sensorüberlauf", L"センサーのオーバーフロー"},
    {3106, L"Calibration file not found", L"Fichier de calibration introuvable",
     L"Kalibrierdatei nicht gefunden", L"キャリブレーションファイルが見つかりません"},
    {3107, L"Calibration file corrupted", L"Fichier de calibration endommagé",
     L"Kalibrierdatei beschädigt", L"キャリブレーションファイルが破損しています"},
    {3108, L"Unknow machine type", L"Type de machine inconnu", L"Unbekannter Maschinentyp",
     L"不明な機械タイプです"},
    {3109, L"Scanline buffer empty", L"Tampon des lignes laser vide", L"Laserlinienpuffer leer",
     L"スキャンラインバッファが空です"},
    {3110, L"Scanline buffer full", L"Tampon des lignes laser plein", L"Laserlinienpuffer voll",
     L"スキャンラインバッファがいっぱいです"},
    {3111, L"Null callback function", L"Fonction de rappel nulle", L"Keine Rückruffunktion",
     L"コールバック関数がありません"},
    {3112, L"LUT over range", L"Table de conversion hors limites", L"LUT außerhalb des Bereichs",
     L"LUT が範囲外です"},
    {3113, L"Laser power over range", L"Puissance laser hors limites", L"Laserleistung außerhalb des Bereichs",
     L"レーザー出力が範囲外です"},
    {3114, L"Integration time over range", L"Temps d'intégration hors limites",
     L"Integrationszeit außerhalb des Bereichs", L"積分時間が範囲外です"},
    {3115, L"Cannot connect to the E.C.U. Shut down the E.C.U, check the connection and restart it.",
     L"Connexion impossible avec l'E.C.U. Éteignez l'E.C.U, vérifiez la connexion et redémarrez-le.",
     L"Keine Verbindung zur E.C.U. Schalten Sie die E.C.U aus, prüfen Sie die Verbindung und starten Sie sie neu.",
     L"E.C.U に接続できません。E.C.U の電源を切り、接続を確認してから再起動してください。"},
    {3116, L"Unable to read machine file (.par). Please create a new machine file with the Setup Program.",
     L"Lecture du fichier machine (.par) impossible. Créez un nouveau fichier machine avec le programme "
     L"d'installation.",
     L"Die Maschinendatei (.par) kann nicht gelesen werden. Bitte erstellen Sie mit dem Setup-Programm eine "
     L"neue Maschinendatei.",
     L"機械ファイル (.par) を読み込めません。セットアッププログラムで新しい機械ファイルを作成してください。"},
    {3117, L"Scan method over range", L"Méthode de numérisation hors limites",
     L"Scanmethode außerhalb des Bereichs", L"スキャン方式が範囲外です"},
    {3118, L"Frequency over range", L"Fréquence hors limites", L"Frequenz außerhalb des Bereichs",
     L"周波数が範囲外です"},
    {3119, L"Pitch over range", L"Pas hors limites", L"Schrittweite außerhalb des Bereichs",
     L"ピッチが範囲外です"},
    {3120, L"invalid positioning matrix", L"matrice de positionnement invalide",
     L"ungültige Positionierungsmatrix", L"位置決め行列が無効です"},
    {3121, L"Video settings not found", L"Réglage vidéo introuvable", L"Videoeinstellung nicht gefunden",
     L"ビデオ設定が見つかりません"},
    {3122, L"synchronisation scanner mutex timeout", L"délai dépassé sur le mutex de synchronisation du capteur",
     L"Zeitüberschreitung beim Synchronisations-Mutex des Scanners",
     L"スキャナー同期ミューテックスがタイムアウトしました"},
    {3123, L"Synchronisation machine mutex timeout", L"Délai dépassé sur le mutex de synchronisation machine",
     L"Zeitüberschreitung beim Synchronisations-Mutex der Maschine",
     L"機械同期ミューテックスがタイムアウトしました"},
    {3124, L"Machine position buffer empty", L"Tampon des positions machine vide",
     L"Puffer der Maschinenpositionen leer", L"機械位置バッファが空です"},
    {3125, L"Machine position buffer full", L"Tampon des positions machine plein",
     L"Puffer der Maschinenpositionen voll", L"機械位置バッファがいっぱいです"},
    {3126, L"XELTO Toolkit not initialized", L"XELTO Toolkit non initialisé", L"XELTO Toolkit nicht initialisiert",
     L"XELTO Toolkit が初期化されていません"},
    {3127, L"Function not implemented", L"Fonction non disponible", L"Funktion nicht verfügbar",
     L"この機能は実装されていません"},
    {3129, L"Machine type definition not found", L"Définition du type de machine introuvable",
     L"Definition des Maschinentyps nicht gefunden", L"機械タイプの定義が見つかりません"},
    {3130,
     L"The sensor is not properly connected to the E.C.U.\nShut down the E.C.U. before connecting the sensor.",
     L"Le capteur n'est pas correctement relié à l'E.C.U.\nÉteignez l'E.C.U. avant de brancher le capteur.",
     L"Der Sensor ist nicht richtig mit der E.C.U. verbunden.\nSchalten Sie die E.C.U. aus, bevor Sie den Sensor "
     L"anschließen.",
     L"センサーが E.C.U. に正しく接続されていません。\nセンサーを接続する前に E.C.U. の電源を切ってください。"},
    {3131, L"Unable to get sensor parameters", L"Lecture des paramètres du capteur impossible",
     L"Sensorparameter können nicht gelesen werden", L"センサーのパラメーターを取得できません"},
    {3132, L"Filter over range", L"Filtre hors limites", L"Filter außerhalb des Bereichs", L"フィルターが範囲外です"},
    {3135, L"Unable to load the sensor", L"Chargement du capteur impossible", L"Sensor kann nicht geladen werden",
     L"センサーを読み込めません"},
    {3136, L"machine not initialized", L"machine non initialisée", L"Maschine nicht initialisiert",
     L"機械が初期化されていません"},
    {3137, L"Not enough memory", L"Mémoire insuffisante", L"Nicht genügend Speicher", L"メモリが不足しています"},
    {3138, L"Index over range", L"Index hors limites", L"Index außerhalb des Bereichs", L"インデックスが範囲外です"},
    {3139, L"Scan window already opened", L"Fenêtre de numérisation déjà ouverte", L"Scanfenster bereits geöffnet",
     L"スキャンウィンドウはすでに開いています"},
    {3140, L"Positioning window already opened", L"Fenêtre de positionnement déjà ouverte",
     L"Positionierungsfenster bereits geöffnet", L"位置決めウィンドウはすでに開いています"},
    {3141, L"Plug number over range", L"Numéro de prise hors limites", L"Steckernummer außerhalb des Bereichs",
     L"プラグ番号が範囲外です"},
    {3142, L"Internal error", L"Erreur interne", L"Interner Fehler", L"内部エラー"},
    {3143, L"Unable to find XELTO server", L"Serveur XELTO introuvable", L"XELTO-Server nicht gefunden",
     L"XELTO サーバーが見つかりません"},
    {3144, L"Socket error", L"Erreur de socket", L"Socket-Fehler", L"ソケットエラー"},
    {3145, L"Scan in progress", L"Numérisation en cours", L"Scan läuft", L"スキャン中です"},
    {3148, L"Decimation over range", L"Décimation hors limites", L"Dezimierung außerhalb des Bereichs",
     L"間引きが範囲外です"},
    {3149, L"Scan not initialized", L"Numérisation non initialisée", L"Scan nicht initialisiert",
     L"スキャンが初期化されていません"},
    {3151, L"Scanner switched off", L"Capteur éteint", L"Scanner ausgeschaltet", L"スキャナーの電源が切れています"},
};

}  // namespace

// The whole text table is handed over in one call. Its texts are string literals with static
// storage, so they stay valid for as long as the platform table keeps pointing at them.
void RegisterCoreStrings() { platform::RegisterTranslations(kCoreTexts); }

unsigned ErrorStringId(std::int32_t code) {
  // This is a linear walk over a few dozen entries. For example, QV_ERR_SOCKET stops at its entry
  // and returns 3144, and QV_ERR_NONE returns 32900.
  for (const ErrorEntry& entry : kErrorTable) {
    if (entry.code == code) return entry.stringId;
  }
  // No entry uses 0 as an id, so 0 tells the caller that the code has no text.
  return 0;
}

// The comparisons are exact and case-sensitive: "jpn", "Fr", a value with a trailing space, and an
// empty setting all fall through to US English.
unsigned LanguageIdFromSetting(const std::wstring& language) {
  // The three tests compare against distinct strings, so at most one of them can match and their
  // order does not change the result.
  if (language == L"JPN") return platform::LANG_JAPANESE;
  if (language == L"DE") return platform::LANG_GERMAN;
  if (language == L"FR") return platform::LANG_FRENCH;
  // Every other value, "US" included, yields 1033.
  return platform::LANG_ENGLISH_US;
}

// This differs from LanguageIdFromSetting for "US". That value returns before any change and keeps
// whatever language the platform table already serves, while any other unknown value switches the
// table to English. For example, "XX" selects 1033, but "US" selects nothing.
void SelectCoreLanguage(const std::wstring& language) {
  if (language == L"US") return;
  // The known values select their own id, for example "DE" selects 1031.
  platform::SetLanguage(LanguageIdFromSetting(language));
}
