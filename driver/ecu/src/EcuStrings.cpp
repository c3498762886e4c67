#include "EcuStrings.h"

#include "StringTable.h"

namespace {

constexpr unsigned kReconnecting = 2;

}  // namespace

void RegisterEcuStrings() {
  // The driver's own table wins when it holds the text already.
  if (!platform::LoadString(kReconnecting, platform::LANG_ENGLISH_US).empty()) return;
  platform::RegisterString(platform::LANG_ENGLISH_US, kReconnecting, L"\nReconnecting sensor...");
  platform::RegisterString(platform::LANG_FRENCH, kReconnecting, L"\nReconnexion du capteur...");
  platform::RegisterString(platform::LANG_GERMAN, kReconnecting, L"\nSensor wird neu verbunden...");
  platform::RegisterString(platform::LANG_JAPANESE, kReconnecting, L"\nセンサーを再接続しています...");
}
