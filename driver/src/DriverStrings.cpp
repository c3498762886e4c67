/*
 * Holds the driver's message texts as one constant table and hands it to the shared string table
 * on request. Each row pairs an id declared in DriverStrings.h with four versions of one text, in
 * the column order English, French, German, Japanese. Several rows carry printf-style fields (%s,
 * %d, %04d, %.1f), and every column repeats them in the same order, so a caller formats with one
 * argument list whichever language is shown. For example, IDS_FIRMWARE_TOO_OLD takes the needed
 * firmware number first and the present one second in all four columns. The table sits in an
 * anonymous namespace, so nothing outside reaches it except through the registration at the end.
 */
#include "DriverStrings.h"

#include "StringTable.h"

namespace {

// English, French, German and Japanese.
constexpr platform::StringTranslation kTexts[] = {
    {IDS_NO_SCANNER_HEAD,
     L"Error! The scanner is not properly connected to the controller. Please turn off the controller and "
     L"check the scanner connection before running the software again.",
     L"Erreur ! Le capteur n'est pas correctement relié au contrôleur. Éteignez le contrôleur et vérifiez la "
     L"connexion du capteur avant de relancer le logiciel.",
     L"Fehler! Der Scanner ist nicht richtig mit dem Controller verbunden. Schalten Sie den Controller aus und "
     L"prüfen Sie die Scannerverbindung, bevor Sie die Software erneut starten.",
     L"エラー: スキャナーがコントローラーに正しく接続されていません。コントローラーの電源を切り、"
     L"スキャナーの接続を確認してからソフトウェアを再起動してください。"},
    {IDS_FIRMWARE_TOO_OLD,
     L"Error! A newer version of the E.C.U. firmware (at least %04d) than the one you have (%04d) is needed.",
     L"Erreur ! Une version plus récente du logiciel de l'E.C.U. (au moins %04d) que la vôtre (%04d) est "
     L"nécessaire.",
     L"Fehler! Eine neuere Version der E.C.U.-Firmware (mindestens %04d) als Ihre (%04d) wird benötigt.",
     L"エラー: より新しい E.C.U. ファームウェア (%04d 以上) が必要です (現在のバージョン: %04d)。"},
    {IDS_SENSOR_SWITCHED_OFF,
     L"Error! You must switch on the sensor to use it.",
     L"Erreur ! Vous devez allumer le capteur pour l'utiliser.",
     L"Fehler! Sie müssen den Sensor einschalten, um ihn zu verwenden.",
     L"エラー: センサーを使用するには電源を入れてください。"},
    {IDS_DELETE_SETTING,
     L"Are you sure you want to delete this configuration?",
     L"Voulez-vous vraiment supprimer cette configuration ?",
     L"Möchten Sie diese Konfiguration wirklich löschen?",
     L"この設定を削除してもよろしいですか?"},
    {IDS_DELETE_SETTING_CAPTION, L"Confirm Setting Delete", L"Confirmer la suppression du réglage",
     L"Löschen der Einstellung bestätigen", L"設定の削除の確認"},
    {IDS_SETTING_NAME_TOO_LONG, L"%s\nThe name of a video setting may hold at most %d bytes.",
     L"%s\nLe nom d'un réglage vidéo peut contenir au plus %d octets.",
     L"%s\nDer Name einer Videoeinstellung darf höchstens %d Bytes enthalten.",
     L"%s\nビデオ設定の名前は最大 %d バイトです。"},
    {IDS_SETTING_NAME_UNUSABLE, L"%s\nThe name of a video setting may not hold the character ].",
     L"%s\nLe nom d'un réglage vidéo ne peut pas contenir le caractère ].",
     L"%s\nDer Name einer Videoeinstellung darf das Zeichen ] nicht enthalten.",
     L"%s\nビデオ設定の名前に文字 ] は使用できません。"},
    {IDS_SERIAL_NUMBER_REFUSED,
     L"%s cannot be a serial number: a serial number holds 1 to %d letters, digits, - or _.",
     L"%s ne peut pas être un numéro de série : un numéro de série contient de 1 à %d lettres, chiffres, - ou _.",
     L"%s kann keine Seriennummer sein: Eine Seriennummer besteht aus 1 bis %d Buchstaben, Ziffern, - oder _.",
     L"%s はシリアル番号にできません。シリアル番号は 1～%d 文字の英字、数字、- または _ です。"},
    {IDS_NO_LASER_TRACE,
     L"No laser trace found. Adjust the video parameters",
     L"Aucune trace laser trouvée. Ajustez les paramètres vidéo",
     L"Keine Laserlinie gefunden. Passen Sie die Videoparameter an",
     L"レーザー ラインが見つかりません。ビデオ パラメーターを調整してください"},
    {IDS_LASER_WIDTH_FORMAT, L"Laser width: %.1f / %d", L"Largeur laser : %.1f / %d", L"Laserbreite: %.1f / %d",
     L"レーザー幅: %.1f / %d"},
    {IDS_AVAILABLE, L"Available", L"Disponible", L"Verfügbar", L"使用可能"},
    {IDS_NOT_AVAILABLE, L"Not available", L"Non disponible", L"Nicht verfügbar", L"使用不可"},
    {IDS_NOT_A_NUMBER,
     L"%s is not a valid number",
     L"%s n'est pas un nombre valide",
     L"%s ist keine gültige Zahl",
     L"%s は有効な数値ではありません"},
    {IDS_RECALIBRATION_WARNING,
     L"Warning! It is recommended to have your scanner recalibrated every year for optimal digitization results.",
     L"Attention ! Il est recommandé de faire recalibrer votre capteur chaque année pour des résultats de "
     L"numérisation optimaux.",
     L"Achtung! Es wird empfohlen, den Scanner jedes Jahr neu kalibrieren zu lassen, um optimale "
     L"Digitalisierungsergebnisse zu erhalten.",
     L"警告: 最適なデジタル化結果を得るため、スキャナーを毎年再校正することをお勧めします。"},
    {IDS_MESSAGE_CAPTION,
     L"E.C.U Message",
     L"Message E.C.U",
     L"E.C.U-Meldung",
     L"E.C.U メッセージ"},
    {IDS_CANNOT_CONNECT_ECU,
     L"Can not connect the ECU.\nCheck the connection and press Retry.",
     L"Impossible de se connecter à l'ECU.\nVérifiez la connexion et appuyez sur Réessayer.",
     L"Keine Verbindung zur ECU möglich.\nPrüfen Sie die Verbindung und klicken Sie auf Wiederholen.",
     L"ECU に接続できません。\n接続を確認して [再試行] を押してください。"},
    {IDS_SEVERAL_ECU_RELEASES,
     L"More than one E.C.U release  found in directory :\n%s\n",
     L"Plus d'une version de l'E.C.U trouvée dans le répertoire :\n%s\n",
     L"Mehr als eine E.C.U-Version im Verzeichnis gefunden:\n%s\n",
     L"ディレクトリに複数の E.C.U リリースが見つかりました:\n%s\n"},
    {IDS_ECU_NO_RESPONSE,
     L"No response from the E.C.U\nThe current process has been closed.\n\nVerify the state of the E.C.U then "
     L"press Ok to continue",
     L"Pas de réponse de l'E.C.U\nL'opération en cours a été fermée.\n\nVérifiez l'état de l'E.C.U puis appuyez "
     L"sur OK pour continuer",
     L"Keine Antwort der E.C.U\nDer laufende Vorgang wurde beendet.\n\nPrüfen Sie den Zustand der E.C.U und "
     L"klicken Sie auf OK, um fortzufahren",
     L"E.C.U から応答がありません\n現在の処理は終了しました。\n\nE.C.U の状態を確認してから OK を押して"
     L"続行してください"},
    {IDS_INIT_ECU_TITLE,
     L"Loading E.C.U update",
     L"Chargement de la mise à jour de l'E.C.U",
     L"E.C.U-Aktualisierung wird geladen",
     L"E.C.U 更新の読み込み"},
    {IDS_INIT_ECU_TEXT,
     L"Updating E.C.U, please wait...",
     L"Mise à jour de l'E.C.U, veuillez patienter...",
     L"Die E.C.U wird aktualisiert, bitte warten...",
     L"E.C.U を更新しています。お待ちください..."},
};

}  // namespace

// Passes the whole table in one call. Which of the four columns a later lookup returns is settled
// by the language setting at that time, not here, so a language change needs no second
// registration. The header states that calls after the first do nothing, so each start path may
// call this without doubling rows. A new text needs its id declared in DriverStrings.h beside the
// others. Its format fields must match in count, order and type across all four columns, because
// callers pass a single argument list whichever column is picked.
void RegisterDriverStrings() { platform::RegisterTranslations(kTexts); }
