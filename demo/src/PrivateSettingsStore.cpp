/*
 * Points XELTO_REGISTRY_DIR at a private temporary folder for the object's life, unless it already
 * names a store, and unsets it at destruction.
 */
#include "PrivateSettingsStore.h"

#include <cstdlib>

PrivateSettingsStore::PrivateSettingsStore() {
  // A store already named is kept; m_folder then stays invalid, so the destructor leaves the
  // variable alone.
  if (IsReady()) return;
  m_folder = platform::PrivateTempFolder("xelto-demo-settings");
  if (m_folder.IsValid()) setenv("XELTO_REGISTRY_DIR", m_folder.Path().c_str(), 1);
}

PrivateSettingsStore::~PrivateSettingsStore() {
  // The store folder goes after this, with the member.
  if (m_folder.IsValid()) unsetenv("XELTO_REGISTRY_DIR");
}

bool PrivateSettingsStore::IsReady() const {
  const char* store = std::getenv("XELTO_REGISTRY_DIR");
  return store != nullptr && *store != '\0';
}
