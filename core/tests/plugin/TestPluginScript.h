// The scripts of the test plug-ins (TestDriver.cpp, TestArm.cpp): a test
// opens the plug-in itself, fetches its script through the control export
// and sets the answers before the core binds the same library. Each plug-in
// keeps one script for as long as it stays loaded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

// Behaviour of the test scanner driver.
struct TestDriverScript {
  std::set<std::string> features;  // the feature names IsSupported answers true for
  std::vector<std::string> calls;  // every export called, "Name" or "Name(arguments)"
};

// Behaviour of the test arm plug-in.
struct TestArmScript {
  std::int32_t triggeredAnswer = 1;    // the answer of GetTriggeredPosition
  std::int32_t buttonStateAnswer = 1;  // the answer of GetButtonState
  std::int32_t nbButtons = 0;          // "NbButtons"; negative: the parameter is unknown
  std::vector<std::uint8_t> buttons;   // written into every button buffer
  std::uint32_t triggerDuration = 0;   // "TriggerDuration", written as 32 bits
  bool knowsTriggerDuration = true;    // false: "TriggerDuration" is unknown
  bool connected = true;               // the answer of IsConnected
  // The poses GetTriggeredPosition hands out, in order (16 doubles each);
  // once they are used up, or without any, the translation (7, 0, 0).
  std::vector<std::array<double, 16>> poses;
  std::size_t posesGiven = 0;
  bool modesKnown = true;              // answers "SynchronousModeSupported" and "AsynchronousModeSupported"
  std::uint8_t synchronousMode = 1;
  std::uint8_t asynchronousMode = 1;
  std::string folderAtLoad;            // the current folder while the plug-in loaded
  std::vector<std::string> calls;      // every export called, "Name" or "Name(arguments)"
  // Runs inside every call with the call's text, as an arm's waits for its
  // device let host code run.
  std::function<void(const std::string& call)> insideCall;
};

// The control exports.
extern "C" {
typedef TestDriverScript* (*TestDriverControlFunction)();
typedef TestArmScript* (*TestArmControlFunction)();
}
inline constexpr const char* kTestDriverControl = "TestDriverControl";
inline constexpr const char* kTestArmControl = "TestArmControl";
