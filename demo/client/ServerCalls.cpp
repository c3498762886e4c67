/*
 * Helpers for calls over the server link. PayloadOf copies a frame's payload for
 * ServerLink::Request. CallServer turns a failed call into a message that names the call, the
 * error code and the server's own text. PresetCountersToTheirReadings sends the 48 bytes the
 * server reports back as the preset.
 */
#include "ServerCalls.h"

#include "XeltoProtocol.h"

#include <cstring>

std::vector<std::uint8_t> PayloadOf(const FrameWriter& frame) {
  return std::vector<std::uint8_t>(frame.Payload(), frame.Payload() + frame.PayloadSize());
}

bool CallServer(ServerLink& link, const char* name, const FrameWriter& request, std::vector<std::uint8_t>& reply,
                std::string& error) {
  if (!link.Request(PayloadOf(request), reply, kReplyTimeoutMs)) {
    error = std::string(name) + ": no reply from the server";
    return false;
  }
  // Success needs a reply of at least standard size with byte 1 equal to 1. A shorter reply
  // reports error code 0.
  if (reply.size() >= QV_REPLY_STANDARD_SIZE && reply[1] == 1) return true;
  const std::uint8_t code = reply.size() >= QV_REPLY_STANDARD_SIZE ? reply[2] : 0;
  std::vector<std::uint8_t> text;
  FrameWriter ask(QV_SOCKET_GETLASTERRORSTRING);
  ask.U8(code);
  const bool named = link.Request(PayloadOf(ask), text, kReplyTimeoutMs) && text.size() > 3;
  // The text starts at byte 3. strnlen stops at the first zero or at the reply's end, so a text
  // without a terminator is never read past the reply.
  error = std::string(name) + " failed: error " + std::to_string(code) +
          (named ? " (" + std::string(reinterpret_cast<const char*>(text.data() + 3), strnlen(reinterpret_cast<const char*>(text.data() + 3), text.size() - 3)) + ")"
                 : std::string());
  return false;
}

bool PresetCountersToTheirReadings(ServerLink& link, std::string& error) {
  std::vector<std::uint8_t> reply;
  FrameWriter get(QV_SOCKET_GETPRESETAXIS);
  if (!CallServer(link, "QV_GetPresetAxis", get, reply, error)) return false;
  if (reply.size() != QV_REPLY_STANDARD_SIZE + 48) {
    error = "QV_GetPresetAxis: a reply of " + std::to_string(reply.size()) + " bytes";
    return false;
  }
  FrameWriter set(QV_SOCKET_SETPRESETAXIS);
  // The 48 bytes after the header go back unchanged, so each counter's preset equals what it read.
  set.Bytes(reply.data() + QV_REPLY_STANDARD_SIZE, 48);
  return CallServer(link, "QV_SetPresetAxis", set, reply, error);
}
