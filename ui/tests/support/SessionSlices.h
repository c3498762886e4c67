// The slices of a test's call-point loops (CallPointLoop.h) when it has
// several sessions: the parameter of a TEST_P is a session's index and one
// slice of its replays, and its name "<session>_<slice>" ("Buttons_Escape",
// "Detection_CoreEnded_2of3").
//
// Header only (GoogleTest), shared like CallPointLoop.h.
#pragma once

#include "CallPointLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace uitest {

using SessionSlice = std::tuple<int, LoopSlice>;

// Adds the slices of one session: each way's points in `parts` slices.
inline void AddSessionSlices(std::vector<SessionSlice>& slices, int session, const std::vector<WindowEnd>& ways,
                             int parts = 1) {
  for (const LoopSlice& slice : LoopSlices(ways, parts)) slices.emplace_back(session, slice);
}

// The ways of every window and the application's loop quitting (for a
// session in which a modal window runs), with or without the core
// initialised again.
inline std::vector<WindowEnd> SessionWays(bool modal, bool coreInitialisedAgain) {
  std::vector<WindowEnd> ways(std::begin(kWindowEnds), std::end(kWindowEnds));
  if (coreInitialisedAgain) ways.push_back(WindowEnd::CoreInitialisedAgain);
  if (modal) ways.push_back(WindowEnd::LoopQuits);
  return ways;
}

// The test name of a session's slice, the sessions named in order.
inline std::string SessionSliceName(const std::vector<const char*>& sessions, const SessionSlice& slice) {
  return std::string(sessions.at(static_cast<std::size_t>(std::get<0>(slice)))) + "_" +
         LoopSliceName(std::get<1>(slice));
}

}  // namespace uitest
