// A settings store of the demo's own: when XELTO_REGISTRY_DIR names none, a
// temporary folder becomes the store for the life of the object and is
// removed at the end. Make it before the core library is loaded: the library
// reads its settings when it loads.
#pragma once

#include "PrivateTempFolder.h"

class PrivateSettingsStore {
 public:
  PrivateSettingsStore();
  ~PrivateSettingsStore();
  PrivateSettingsStore(const PrivateSettingsStore&) = delete;
  PrivateSettingsStore& operator=(const PrivateSettingsStore&) = delete;

  // True when XELTO_REGISTRY_DIR names a store.
  bool IsReady() const;

 private:
  platform::PrivateTempFolder m_folder;  // the temporary store made here, if any
};
