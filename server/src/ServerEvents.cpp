#include "ServerEvents.h"

#include "CCommandDispatcher.h"

namespace {

CCommandDispatcher* g_dispatcher = nullptr;

}  // namespace

void SetEventDispatcher(CCommandDispatcher* dispatcher) { g_dispatcher = dispatcher; }

void OnCoreEvent(std::uint32_t code, void* data, std::uint32_t size) {
  if (g_dispatcher == nullptr) return;
  FrameWriter frame(QV_SOCKET_CALLBACK, 1 + std::size_t{size});
  frame.U8(static_cast<std::uint8_t>(code));
  if (data != nullptr) frame.Bytes(data, size);
  g_dispatcher->Send(frame);
}
