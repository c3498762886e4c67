#include "PluginStrings.h"

#include <mutex>

#include "MessageBox.h"
#include "StringTable.h"

namespace {

struct PluginText {
  unsigned language;
  unsigned id;
  const wchar_t* text;
};

const PluginText kPluginTexts[] = {
    {platform::LANG_ENGLISH_US, IDS_LIBRARY_NOT_LOADED, L"Unable to load the library %s. Check your installation."},
    {platform::LANG_FRENCH, IDS_LIBRARY_NOT_LOADED,
     L"Impossible de charger la librairie %s. Vérifiez votre installation."},
    {platform::LANG_GERMAN, IDS_LIBRARY_NOT_LOADED,
     L"Die Bibliothek %s kann nicht geladen werden. Überprüfen Sie Ihre Installation."},
    {platform::LANG_JAPANESE, IDS_LIBRARY_NOT_LOADED,
     L"ライブラリ %s を読み込めません。インストールを確認してください。"},
    {platform::LANG_ENGLISH_US, IDS_LIBRARY_NOT_VALID, L"Library %s is not valid. Please check your installation."},
    {platform::LANG_FRENCH, IDS_LIBRARY_NOT_VALID, L"La librairie %s n'est pas valide. Vérifiez votre installation."},
    {platform::LANG_GERMAN, IDS_LIBRARY_NOT_VALID,
     L"Die Bibliothek %s ist ungültig. Bitte überprüfen Sie Ihre Installation."},
    {platform::LANG_JAPANESE, IDS_LIBRARY_NOT_VALID, L"ライブラリ %s は無効です。インストールを確認してください。"},
};

}  // namespace

void RegisterPluginStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const PluginText& text : kPluginTexts) platform::RegisterString(text.language, text.id, text.text);
  });
}

void ShowLibraryMessage(unsigned stringId, const std::string& fileName) {
  RegisterPluginStrings();
  platform::ShowMessageBox(platform::FormatMessage(platform::LoadString(stringId), fileName), L"XeltoCore",
                           platform::MB_OK);
}
