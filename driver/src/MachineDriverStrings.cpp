/*
 * Keeps the texts of the machine-driver installation and of the machine-initialisation window as
 * one constant table. Each row is an id from MachineDriverStrings.h followed by the English,
 * French, German and Japanese versions. Messages that name a place use two %s fields joined by a
 * backslash, folder first and then name. Every column keeps these fields in that order, so one
 * argument list serves each language.
 */
#include "MachineDriverStrings.h"

#include "StringTable.h"

namespace {

// English, French, German and Japanese.
constexpr platform::StringTranslation kTexts[] = {
    {IDS_DRIVER_ALREADY_INSTALLED,
     L"Driver %s is already installed.\nDo you want to re-install it?",
     L"Le pilote %s est déjà installé.\nVoulez-vous le réinstaller ?",
     L"Der Treiber %s ist bereits installiert.\nMöchten Sie ihn neu installieren?",
     L"ドライバー %s は既にインストールされています。\n再インストールしますか?"},
    {IDS_DRIVER_FOLDER_UNDEFINED,
     L"Driver directory not defined for machine %s",
     L"Répertoire du pilote non défini pour la machine %s",
     L"Treiberverzeichnis für die Maschine %s nicht festgelegt",
     L"マシン %s のドライバー ディレクトリが定義されていません"},
    {IDS_DRIVER_NOT_FOUND,
     L"Unable to find the driver in directory :\n%s\\%s\n",
     L"Impossible de trouver le pilote dans le répertoire :\n%s\\%s\n",
     L"Der Treiber wurde im Verzeichnis nicht gefunden:\n%s\\%s\n",
     L"ディレクトリにドライバーが見つかりません:\n%s\\%s\n"},
    {IDS_SEVERAL_DRIVERS,
     L"More than one driver found in directory :\n%s\\%s\n",
     L"Plus d'un pilote trouvé dans le répertoire :\n%s\\%s\n",
     L"Mehr als ein Treiber im Verzeichnis gefunden:\n%s\\%s\n",
     L"ディレクトリに複数のドライバーが見つかりました:\n%s\\%s\n"},
    {IDS_DRIVER_PARAMETERS_NOT_FOUND,
     L"Unable to find the file parameters for the driver in directory :\n%s\\%s\n",
     L"Impossible de trouver les fichiers de paramètres du pilote dans le répertoire :\n%s\\%s\n",
     L"Die Parameterdateien des Treibers wurden im Verzeichnis nicht gefunden:\n%s\\%s\n",
     L"ディレクトリにドライバーのパラメーター ファイルが見つかりません:\n%s\\%s\n"},
    {IDS_DRIVER_INSTALLATION_ERROR,
     L"Error during the installation procedure",
     L"Erreur pendant la procédure d'installation",
     L"Fehler während der Installation",
     L"インストール中にエラーが発生しました"},
    {IDS_INIT_MACHINE_TITLE,
     L"Load Machine Driver",
     L"Chargement du pilote machine",
     L"Maschinentreiber laden",
     L"マシン ドライバーの読み込み"},
    {IDS_INIT_MACHINE_TEXT,
     L"Initializing the machine, please wait...",
     L"Initialisation de la machine, veuillez patienter...",
     L"Die Maschine wird initialisiert, bitte warten...",
     L"マシンを初期化しています。お待ちください..."},
};

}  // namespace

// Hands the table over in one call; the language setting picks the column when a text is looked
// up. Because, as the header states, calls after the first do nothing, each start path may call
// this safely.
void RegisterMachineDriverStrings() { platform::RegisterTranslations(kTexts); }
