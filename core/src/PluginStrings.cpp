/*
 * Holds the plug-in library messages in four languages and shows them. ShowLibraryMessage
 * registers the table, looks up the text, puts the file name into it and shows it with an OK
 * button under the title "XeltoCore".
 */
#include "PluginStrings.h"

#include "MessageBox.h"
#include "StringTable.h"

namespace {

// English, French, German and Japanese.
constexpr platform::StringTranslation kPluginTexts[] = {
    {IDS_LIBRARY_NOT_LOADED,
     L"Unable to load the library %s. Check your installation.",
     L"Impossible de charger la librairie %s. Vérifiez votre installation.",
     L"Die Bibliothek %s kann nicht geladen werden. Überprüfen Sie Ihre Installation.",
     L"ライブラリ %s を読み込めません。インストールを確認してください。"},
    {IDS_LIBRARY_NOT_VALID,
     L"Library %s is not valid. Please check your installation.",
     L"La librairie %s n'est pas valide. Vérifiez votre installation.",
     L"Die Bibliothek %s ist ungültig. Bitte überprüfen Sie Ihre Installation.",
     L"ライブラリ %s は無効です。インストールを確認してください。"},
};

}  // namespace

void RegisterPluginStrings() { platform::RegisterTranslations(kPluginTexts); }

void ShowLibraryMessage(unsigned stringId, const std::string& fileName) {
  // Registering here first means a message can be shown before any other code has registered the
  // table.
  RegisterPluginStrings();
  platform::ShowMessageBox(platform::FormatMessage(platform::LoadString(stringId), fileName), L"XeltoCore",
                           platform::MB_OK);
}
