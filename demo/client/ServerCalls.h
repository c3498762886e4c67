// Requests of the demo host that must succeed: the reply must say true, or
// the failure is named with the core's text for its error; and the counters
// preset to what they read, so that an acquisition asks for no presets and
// the counters go on telling the machine's positions.
#pragma once

#include "ServerLink.h"
#include "WireBytes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr std::uint32_t kReplyTimeoutMs = 30000;
// How often a host waiting for the core asks again.
inline constexpr std::uint32_t kPollMs = 20;

// The demo's progress: one text per stage.
using Progress = std::function<void(const std::string& stage)>;

std::vector<std::uint8_t> PayloadOf(const FrameWriter& frame);

// False, with `error` naming the call, when no reply came or it says false.
bool CallServer(ServerLink& link, const char* name, const FrameWriter& request, std::vector<std::uint8_t>& reply,
                std::string& error);

bool PresetCountersToTheirReadings(ServerLink& link, std::string& error);
