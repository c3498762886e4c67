// QVTDV.so exports exactly the scanner-driver interface (ScannerDriver.h:
// the required exports, the feature exports and EndCalibration) and the
// twelve tolerance functions of its copy of the geometry.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "DynamicLibrary.h"
#include "ElfSymbols.h"
#include "ScannerDriver.h"
#include "ToleranceExports.h"

namespace {

#define QV_TEST_REQUIRED_NAME(name, result, parameters) #name,
#define QV_TEST_FEATURE_NAME(feature, name, result, parameters) #name,

TEST(DriverExports, TheDriverExportsItsInterfaceAndTheTolerancesOnly) {
  const std::set<std::string> interface = {QV_DRIVER_REQUIRED_EXPORTS(QV_TEST_REQUIRED_NAME)
                                               QV_DRIVER_FEATURE_EXPORTS(QV_TEST_FEATURE_NAME) "EndCalibration"};
  ASSERT_EQ(interface.size(), 35u + 38u + 1u);
  elfsymbols::ExpectExactExports(platform::ExecutableFolder() / "QVTDV.so", WithToleranceExports(interface));
}

}  // namespace
