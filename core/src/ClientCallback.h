// The host's client callback: one process-wide function pointer, set by the
// initialisation and cleared when the core ends. Every sender goes through
// SendClientMessage, which does nothing while no callback is set.
#pragma once

#include "XeltoCoreTypes.h"

#include <cstdint>

void SetClientCallback(QV_CLIENT_CALLBACK callback);
QV_CLIENT_CALLBACK GetClientCallback();

// Sends a message code with its data (may be null) and size to the host.
void SendClientMessage(std::uint32_t code, void* data = nullptr, std::uint32_t size = 0);
// Sends a message whose data is one 32-bit value.
void SendClientMessageInt(std::uint32_t code, std::int32_t value);
