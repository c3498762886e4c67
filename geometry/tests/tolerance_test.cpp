/*
 * Tests the global tolerance values and the predicates of Tolerance.h: the defaults present at
 * start-up, which argument of InitPrecision sets which value, and the strict thresholds of each
 * predicate, including NaN. Every test that changes the values relies on the fixture's TearDown to
 * restore the defaults afterwards. The plug-in tests load the library from beside the test
 * program. They look up its functions by their mangled names and check that its copy of the values
 * is separate from the program's, in both directions.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "ElfSymbols.h"
#include "Tolerance.h"
#include "ToleranceExports.h"

namespace {

struct Tolerances {
  double epsilonCoincidence, minimalEpsilon, errorChord, distMaxPoints;
};

// The fields are filled in the struct's declaration order, not in InitPrecision's argument order.
Tolerances Current() { return {EpsilonCoincidence(), MinimalEpsilon(), ErrorChord(), DistMaxPoints()}; }

// Read while this program starts, before any test (or its tear-down) writes
// them.
const Tolerances kAtStart = Current();

// Restores the defaults after each test.
class ToleranceTest : public ::testing::Test {
 protected:
  // The argument order is error chord, maximum point distance, minimal epsilon, coincidence
  // epsilon. These must match the defaults checked in DefaultsHoldFromStart.
  void TearDown() override { InitPrecision(0.0005, 10.0, 1e-9, 1e-6); }
};

TEST_F(ToleranceTest, DefaultsHoldFromStart) {
  EXPECT_EQ(kAtStart.epsilonCoincidence, 1e-6);
  EXPECT_EQ(kAtStart.minimalEpsilon, 1e-9);
  EXPECT_EQ(kAtStart.errorChord, 0.0005);
  EXPECT_EQ(kAtStart.distMaxPoints, 10.0);
}

TEST_F(ToleranceTest, InitPrecisionSetsEachValueFromItsArgument) {
  // Distinct values show which argument feeds which getter.
  InitPrecision(1.0, 2.0, 3.0, 4.0);
  EXPECT_EQ(ErrorChord(), 1.0);
  EXPECT_EQ(DistMaxPoints(), 2.0);
  EXPECT_EQ(MinimalEpsilon(), 3.0);
  EXPECT_EQ(EpsilonCoincidence(), 4.0);
}

struct UnaryCase {
  const char* name;
  bool (*test)(double);
  double x;
  bool expected;
};

// The cases show thresholds at EpsilonCoincidence (1e-6) for IsNull and the OrNull forms,
// MinimalEpsilon (1e-9) for the sign tests and ErrorChord (0.0005) for IsInErrorChord. Each test
// is false at its threshold itself. NaN fails every test, since every comparison with NaN is
// false.
TEST_F(ToleranceTest, UnaryTestsAreStrictAtTheirThresholds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const UnaryCase cases[] = {
      {"IsNull", IsNull, 1e-6, false},
      {"IsNull", IsNull, 9.99e-7, true},
      {"IsNull", IsNull, -9.99e-7, true},
      {"IsNull", IsNull, nan, false},
      {"IsPositive", IsPositive, 1e-9, false},
      {"IsPositive", IsPositive, 1.1e-9, true},
      {"IsPositive", IsPositive, nan, false},
      {"IsNegative", IsNegative, -1e-9, false},
      {"IsNegative", IsNegative, -1.1e-9, true},
      {"IsNegative", IsNegative, nan, false},
      {"IsNegativeOrNull", IsNegativeOrNull, -5e-10, true},
      {"IsNegativeOrNull", IsNegativeOrNull, 5e-7, true},
      {"IsNegativeOrNull", IsNegativeOrNull, 1e-6, false},
      {"IsNegativeOrNull", IsNegativeOrNull, nan, false},
      {"IsPositiveOrNull", IsPositiveOrNull, -5e-7, true},
      {"IsPositiveOrNull", IsPositiveOrNull, -1e-6, false},
      {"IsPositiveOrNull", IsPositiveOrNull, 2.0, true},
      {"IsPositiveOrNull", IsPositiveOrNull, nan, false},
      {"IsInErrorChord", IsInErrorChord, 0.0005, false},
      {"IsInErrorChord", IsInErrorChord, -0.000499, true},
      {"IsInErrorChord", IsInErrorChord, nan, false},
  };
  for (const UnaryCase& c : cases) {
    EXPECT_EQ(c.test(c.x), c.expected) << c.name << "(" << c.x << ")";
  }
}

TEST_F(ToleranceTest, IsSmallWithTellsNegligibleValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double a, b;
    bool expected;
  } cases[] = {
      {1.0, 1e-7, true}, {1.0, 1e-5, false}, {0.0, 0.0, false}, {-1.0, -1e-7, true},
      {1e-7, 1.0, false}, {nan, 0.0, false}, {1.0, nan, false},
  };
  // The cases expect b to be negligible beside a when it is under about 1e-6 relative to a. So
  // 1e-7 beside 1 counts and 1e-5 does not, zero beside zero does not count, and a NaN on either
  // side does not count.
  for (const auto& c : cases) {
    EXPECT_EQ(IsSmallWith(c.a, c.b), c.expected) << c.a << ", " << c.b;
  }
}

TEST_F(ToleranceTest, TestsFollowInitPrecision) {
  // This sets the coincidence epsilon to 0.001, the minimal epsilon to 0.01 and the chord to 0.1.
  // So 0.0009 is null, 0.01 is not positive, and 0.0011 is no longer small beside 1.
  InitPrecision(0.1, 1.0, 0.01, 0.001);
  EXPECT_TRUE(IsNull(0.0009));
  EXPECT_FALSE(IsNull(0.001));
  EXPECT_FALSE(IsPositive(0.01));
  EXPECT_TRUE(IsPositive(0.011));
  EXPECT_TRUE(IsInErrorChord(0.09));
  EXPECT_TRUE(IsSmallWith(1.0, 0.0009));
  EXPECT_FALSE(IsSmallWith(1.0, 0.0011));
}

// /proc/self/exe is the running program on Linux; read_symlink yields its real path.
std::filesystem::path PluginPath() {
  // Beside the test program, like every build output.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "GeometryTolerancePlugin.so";
}

// The plug-in exports nothing but the twelve functions, under the names every
// deliverable's export check expects.
TEST_F(ToleranceTest, APluginExportsTheTwelveFunctions) {
  elfsymbols::ExpectExactExports(PluginPath(), kToleranceExports);
}

// The test plug-in links its own copy of the geometry classes. Its exported
// tolerance functions, found under their decorated names, must keep their own
// record whatever the test program sets in its copy, and the other way round.
TEST_F(ToleranceTest, PluginKeepsItsOwnCopy) {
  // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at the
  // first call.
  void* plugin = dlopen(PluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(plugin, nullptr) << dlerror();
  using Getter = double (*)();
  using Setter = void (*)(double, double, double, double);
  using Test = bool (*)(double);
  // dlsym takes raw symbol names, so the C++ functions are found under their mangled names.
  auto pluginEpsilon = reinterpret_cast<Getter>(dlsym(plugin, "_Z18EpsilonCoincidencev"));
  auto pluginChord = reinterpret_cast<Getter>(dlsym(plugin, "_Z10ErrorChordv"));
  auto pluginInit = reinterpret_cast<Setter>(dlsym(plugin, "_Z13InitPrecisiondddd"));
  auto pluginIsNull = reinterpret_cast<Test>(dlsym(plugin, "_Z6IsNulld"));
  ASSERT_TRUE(pluginEpsilon && pluginChord && pluginInit && pluginIsNull) << dlerror();
  // If the program's own function came back, the checks below would test a single record twice.
  ASSERT_NE(reinterpret_cast<void*>(pluginEpsilon), reinterpret_cast<void*>(&EpsilonCoincidence));

  InitPrecision(0.25, 20.0, 1e-3, 0.5);
  EXPECT_EQ(EpsilonCoincidence(), 0.5);
  // The program set its coincidence epsilon to 0.5, but the plug-in still reports its default of
  // 1e-6. That is why 0.1 is not null there.
  EXPECT_EQ(pluginEpsilon(), 1e-6);
  EXPECT_EQ(pluginChord(), 0.0005);
  EXPECT_FALSE(pluginIsNull(0.1));

  pluginInit(1.0, 2.0, 3.0, 4.0);
  EXPECT_EQ(pluginEpsilon(), 4.0);
  // After the plug-in's own InitPrecision its epsilon is 4, so 3.9 is null there, while the
  // program keeps 0.5 and a chord of 0.25.
  EXPECT_TRUE(pluginIsNull(3.9));
  EXPECT_EQ(EpsilonCoincidence(), 0.5);
  EXPECT_EQ(ErrorChord(), 0.25);
  dlclose(plugin);
}

}  // namespace
