// The callbacks the server hands to the core. The core calls them on the
// loop thread, possibly inside a request's core call; each becomes a pushed
// frame sent through the dispatcher that is alive (none: dropped).
#pragma once

#include <cstdint>

class CCommandDispatcher;

// The dispatcher whose sender carries the pushed frames, or null.
void SetEventDispatcher(CCommandDispatcher* dispatcher);

// The core's client callback: [37][code as a byte][the message's data].
void OnCoreEvent(std::uint32_t code, void* data, std::uint32_t size);

// The scan-finished callback of the high-level scan: [105][stripe count, 32-bit].
void OnScanFinished(std::int32_t stripes);
