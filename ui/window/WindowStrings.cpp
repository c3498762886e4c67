/*
 * Registers this layer's own texts with their translations in the shared table, and looks texts up
 * by string id in the current language.
 */
#include "WindowStrings.h"

#include "FileUtils.h"
#include "StringTable.h"

namespace ui {

namespace {

constexpr platform::StringTranslation kTexts[] = {
    {IDS_BUTTON_OK, L"OK", nullptr, nullptr, nullptr},
    {IDS_BUTTON_CANCEL, L"Cancel", L"Annuler", L"Abbrechen", L"キャンセル"},
    {IDS_BUTTON_CLOSE, L"Close", L"Fermer", L"Schließen", L"閉じる"},
    {IDS_NOT_A_VALID_NUMBER, L"%s is not a valid number", L"%s n'est pas un nombre valide",
     L"%s ist keine gültige Zahl", L"%s は有効な数値ではありません"},
};

}  // namespace

void RegisterWindowStrings() { platform::RegisterTranslations(kTexts); }

QString WindowText(unsigned id) {
  // Id 0 answers an empty string without reaching the string table.
  if (id == 0) return {};
  return QString::fromStdWString(platform::LoadString(id));
}

}  // namespace ui
