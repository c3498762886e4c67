#include "EcuStrings.h"

#include "StringTable.h"

namespace {

constexpr unsigned kReconnecting = 2;

// English, French, German and Japanese.
constexpr platform::StringTranslation kTexts[] = {
    {kReconnecting,
     L"\nReconnecting sensor...",
     L"\nReconnexion du capteur...",
     L"\nSensor wird neu verbunden...",
     L"\nセンサーを再接続しています..."},
};

}  // namespace

void RegisterEcuStrings() {
  // The driver's own table wins when it holds the text already.
  if (!platform::LoadString(kReconnecting, platform::LANG_ENGLISH_US).empty()) return;
  platform::RegisterTranslations(kTexts);
}
