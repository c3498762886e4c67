#include "ClientCallback.h"

namespace {
QV_CLIENT_CALLBACK g_clientCallback = nullptr;
}  // namespace

void SetClientCallback(QV_CLIENT_CALLBACK callback) { g_clientCallback = callback; }

QV_CLIENT_CALLBACK GetClientCallback() { return g_clientCallback; }

void SendClientMessage(std::uint32_t code, void* data, std::uint32_t size) {
  // Read once: the host may clear the callback from inside its own callback.
  QV_CLIENT_CALLBACK callback = g_clientCallback;
  if (callback != nullptr) callback(code, data, size);
}

void SendClientMessageInt(std::uint32_t code, std::int32_t value) {
  SendClientMessage(code, &value, sizeof value);
}
