// Simu/QVSimu.so exports exactly the arm interface (ArmInterface.h: the
// required exports and ProbeCalibration) and the twelve tolerance functions
// of its copy of the geometry.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ArmInterface.h"
#include "DynamicLibrary.h"
#include "ElfSymbols.h"
#include "ToleranceExports.h"

namespace {

#define QV_TEST_ARM_NAME(name, result, parameters) #name,

TEST(SimuExports, TheArmExportsItsInterfaceAndTheTolerancesOnly) {
  const std::set<std::string> interface = {QV_ARM_REQUIRED_EXPORTS(QV_TEST_ARM_NAME) "ProbeCalibration"};
  ASSERT_EQ(interface.size(), 13u + 1u);
  elfsymbols::ExpectExactExports(platform::ExecutableFolder() / "Simu" / "QVSimu.so", WithToleranceExports(interface));
}

}  // namespace
