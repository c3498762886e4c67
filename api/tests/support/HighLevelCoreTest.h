// The fixture of the C API tests of the high-level mode, over the scripted
// scanner driver (ScriptedCoreTest.h): the driver takes the arm's trigger
// duration, the current calibration is "test.cal", a machine file of an arm
// (by its display name: "TestArm" binds bin/TestArm/QVTestArm.so, "Simu"
// bin/Simu/QVSimu.so) or of a counter machine is made the current machine,
// the core starts the high-level way, and no arm plug-in is left loaded at
// the end.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "CounterMachine.h"
#include "MachineTestSupport.h"
#include "ScriptedCoreTest.h"
#include "TestPlugin.h"

class HighLevelCoreTest : public ScriptedCoreTest {
 protected:
  static const std::filesystem::path& SimuLibrary() {
    static const std::filesystem::path path = platform::ExecutableFolder() / "Simu" / "QVSimu.so";
    return path;
  }
  static const std::filesystem::path& TestArmLibrary() {
    static const std::filesystem::path path = platform::ExecutableFolder() / "TestArm" / "QVTestArm.so";
    return path;
  }

  void SetUp() override {
    ScriptedCoreTest::SetUp();
    m_script->features.insert("SetExternalTriggerDuration");
    m_registry.User().WriteString(kUserConfig, L"CurrentMire", L"test.cal");
  }
  void TearDown() override {
    ScriptedCoreTest::TearDown();
    EXPECT_EQ(GetLoadedArms(), std::vector<std::string>{}) << "the core ends with no arm loaded";
  }

  // The arm plug-ins of the kit's folder loaded in the process.
  static std::vector<std::string> GetLoadedArms() {
    std::vector<std::string> loaded;
    for (const std::filesystem::path* path : {&SimuLibrary(), &TestArmLibrary()})
      if (TestPlugin::IsInProcess(*path)) loaded.push_back(path->filename().string());
    return loaded;
  }

  // An arm machine file of that display name (positioned flag and matrix as
  // given), made the current machine.
  void UseArmMachine(const std::string& displayName, bool positioned = false,
                     const acqtest::Pose& matrix = acqtest::Pose()) {
    acqtest::WriteBytes(m_hardware / "arm.par", ArmMachineFileBytes(displayName, positioned, matrix.m));
    m_registry.User().WriteString(kUserConfig, L"CurrentMachine", L"arm.par");
  }
  // A counter machine file with axes X, Y, Z on counters 1, 2, 3, made the
  // current machine.
  void UseCounterMachine() {
    ASSERT_TRUE(SaveXyzCounterMachine(L"machine.par"));
    m_registry.User().WriteString(kUserConfig, L"CurrentMachine", L"machine.par");
  }

  // The high-level initialisation with the host's window and no high-level
  // window (the core's windows are top-level windows).
  static bool InitHighLevel() { return QVHL_InitializeXeltoToolkit(HostWindow(), 0, nullptr) != 0; }
};
