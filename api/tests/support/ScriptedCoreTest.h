// The fixture of the C API tests that run the core against the scripted
// scanner driver (bin/QVAcqDrv.so): a settings store of its own naming that
// driver and a hardware folder holding the test calibration, the driver's
// script reset before each test, and a host callback that records every
// client message and may act on it; each message is a call point.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ScriptedDriverScript.h"
#include "AcquisitionTestSupport.h"
#include "CallPoints.h"
#include "DynamicLibrary.h"
#include "TempRegistry.h"
#include "Text.h"
#include "XeltoCore.h"

inline constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct HostMessage {
  std::uint32_t code;
  std::vector<std::uint8_t> data;
};

class ScriptedCoreTest : public ::testing::Test {
 protected:
  static inline std::vector<HostMessage> s_messages;
  static inline std::function<void(std::uint32_t)> s_host;

  // Each message is a call point of a re-entry loop (CallPoints.h), reached
  // after the host's own handling.
  static void HostCallback(std::uint32_t code, void* data, std::uint32_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    s_messages.push_back({code, bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>{}});
    if (s_host) s_host(code);
    uitest::CallPoints::Get().Reached("message " + std::to_string(code));
  }

  void SetUp() override {
    m_hardware = m_registry.Folder() / "hardware";
    acqtest::WriteBytes(m_hardware / "Calibration" / "test.cal", acqtest::TestCalibrationBytes());
    m_registry.User().WriteString(kUserConfig, L"Sensor", L"AcqDrv");
    m_registry.User().WriteString(kUserConfig, L"HardWarePath", platform::Utf8ToWide(m_hardware.string()));
    m_plugin = ::dlopen((platform::ExecutableFolder() / "QVAcqDrv.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_plugin, nullptr) << ::dlerror();
    auto control = reinterpret_cast<ScriptedDriverControlFunction>(::dlsym(m_plugin, kScriptedDriverControl));
    ASSERT_NE(control, nullptr);
    m_script = control();
    *m_script = ScriptedDriverScript{};
    m_script->features = {"HasCounter", "SwitchOffSensor", "SensorState", "SynchronousAcquisition", "HasCalibration"};
    s_messages.clear();
    s_host = nullptr;
    QV_GetLastErrorCode();
  }

  // Back to the state of a started library: a driver binding left by a
  // failed initialisation goes with a successful one, which is then ended,
  // and no application window is set.
  void TearDown() override {
    *m_script = ScriptedDriverScript{};
    Init(10);
    QV_EndXELTO(0);
    QV_SetApplicationHwnd(nullptr);
    s_host = nullptr;
    if (m_plugin != nullptr) ::dlclose(m_plugin);
  }

  bool Init(std::int32_t machineType, const char* calibration = "test.cal", const char* language = nullptr) {
    return QV_InitXELTO(HostWindow(), machineType, calibration, m_version, &HostCallback, 0, language) != 0;
  }
  static QV_HWND HostWindow() {
    static int window;
    return &window;
  }
  // Makes the initialised machine a three-counter machine whose presets are
  // not done: opening a window asks them first (the preset dialog, template
  // 15030).
  void UnpresetCounterMachine() const {
    const QV_COUNTER_DESCRIPTION description = {{1, 2, 3}, {}, {1.0, 1.0, 1.0}};
    ASSERT_TRUE(QV_InitMachine(&description));
    m_script->presetDone = false;
  }
  std::vector<std::uint32_t> Codes() const {
    std::vector<std::uint32_t> codes;
    for (const HostMessage& m : s_messages) codes.push_back(m.code);
    return codes;
  }
  // The driver was told `end` after the last `begin` (or never begun).
  bool EndsAfterLast(const std::string& begin, const std::string& end) const {
    const std::vector<std::string>& calls = m_script->calls;
    const auto last = std::find_if(calls.rbegin(), calls.rend(),
                                   [&](const std::string& call) { return call.rfind(begin, 0) == 0; });
    return last == calls.rend() || std::any_of(calls.rbegin(), last, [&](const std::string& call) {
             return call.rfind(end, 0) == 0;
           });
  }

  std::wstring ConfigValue(const wchar_t* name) const {
    return m_registry.User().ReadString(kUserConfig, name).value_or(L"<none>");
  }

  TempRegistry m_registry;
  std::filesystem::path m_hardware;
  void* m_plugin = nullptr;
  ScriptedDriverScript* m_script = nullptr;
  char m_version[20] = {};
};
