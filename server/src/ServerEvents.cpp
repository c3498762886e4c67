/*
 * Turns the core's callbacks into pushed frames. Each handler builds one frame and sends it
 * through the dispatcher set last. It returns early and sends nothing while that pointer is null.
 */
#include "ServerEvents.h"

#include "CCommandDispatcher.h"

namespace {

CCommandDispatcher* g_dispatcher = nullptr;

}  // namespace

void SetEventDispatcher(CCommandDispatcher* dispatcher) { g_dispatcher = dispatcher; }

void OnCoreEvent(std::uint32_t code, void* data, std::uint32_t size) {
  if (g_dispatcher == nullptr) return;
  // Widening size before adding 1 keeps a size of 0xFFFFFFFF from wrapping the capacity to 0.
  FrameWriter frame(QV_SOCKET_CALLBACK, 1 + std::size_t{size});
  frame.U8(static_cast<std::uint8_t>(code));
  if (data != nullptr) frame.Bytes(data, size);
  g_dispatcher->Send(frame);
}

void OnScanFinished(std::int32_t stripes) {
  if (g_dispatcher == nullptr) return;
  FrameWriter frame(QV_SOCKET_HL_SCAN_FINISHED, 4);
  frame.U32(static_cast<std::uint32_t>(stripes));
  g_dispatcher->Send(frame);
}
