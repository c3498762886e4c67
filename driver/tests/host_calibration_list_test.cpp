// The list of calibration files as a host gets it: libXeltoCore.so loaded as
// a host loads it, QV_GetCalibrationFileList before any initialisation, the
// real QVTDV.so bound for the call.
#include <gtest/gtest.h>

#include "CalibFixture.h"
#include "DynamicLibrary.h"
#include "TempRegistry.h"
#include "Text.h"
#include "XeltoCoreTypes.h"

#include <string>
#include <vector>

namespace {

class HostCalibrationList : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Registry user = m_registry.User();
    user.WriteString(kUserConfig, L"HardWarePath", platform::Utf8ToWide(m_hardware.Path().string()));
    user.WriteString(kUserConfig, L"Sensor", L"TDV");
    user.WriteString(kUserConfig, L"CurrentMire", L"a.cal");
    // The core stays loaded for the rest of the process, as in a host: the
    // driver it bound stays loaded with it.
    static platform::DynamicLibrary* core = new platform::DynamicLibrary;
    if (!core->IsOpen()) {
      ASSERT_TRUE(core->Open(platform::ExecutableFolder() / "libXeltoCore.so")) << core->Error();
    }
    m_list = core->SymbolAs<QV_BOOL (*)(QV_CALIBRATION_LIST*)>("QV_GetCalibrationFileList");
    m_lastError = core->SymbolAs<int32_t (*)(void)>("QV_GetLastErrorCode");
    ASSERT_NE(m_list, nullptr);
    ASSERT_NE(m_lastError, nullptr);
  }
  void Touch(const std::string& name) { m_hardware.Write("Calibration/" + name, {1}); }

  TempRegistry m_registry;
  calibtest::TempFolder m_hardware;
  QV_BOOL (*m_list)(QV_CALIBRATION_LIST*) = nullptr;
  int32_t (*m_lastError)(void) = nullptr;
};

}  // namespace

TEST_F(HostCalibrationList, TheCoreHandsOverTheDriversList) {
  for (const char* name : {"a.cal", "B.CAL", "c.calx", "d.mir"}) Touch(name);
  QV_CALIBRATION_LIST list{};
  ASSERT_EQ(m_list(&list), 1);
  EXPECT_EQ(list.one, 1);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list.bytesUsed, 19);
  EXPECT_EQ(list.currentOffset, 6);
  EXPECT_EQ(std::string(list.names, list.names + list.bytesUsed), std::string("B.CAL\0a.cal\0c.calx\0", 19));

  // Names that do not fit: the ones before stay, error 51.
  // Twelve more of 198 bytes each with its 0: ten fit (19 + 1980 bytes).
  for (int k = 10; k < 22; ++k) Touch("e" + std::to_string(k) + std::string(190, 'x') + ".cal");
  ASSERT_EQ(m_list(&list), 0);
  EXPECT_EQ(m_lastError(), QV_ERR_NO_CALIBRATION_LIST);
  EXPECT_EQ(list.count, 13);
  EXPECT_EQ(list.bytesUsed, 1999);
  EXPECT_EQ(list.currentOffset, 6);
  EXPECT_EQ(m_list(nullptr), 0);
}
