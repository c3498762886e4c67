// The library frame through the exported C API: the last error is read and
// cleared, the error texts follow the Language setting read at library start,
// and no exception thrown inside an export reaches the host.
//
// The library starts when this program starts, so every check runs in a
// child started with a settings store of its own (support/ChildProcess.h).
#include "XeltoCore.h"
#include "ChildProcess.h"
#include "FakeTerminal.h"
#include "TempRegistry.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Allocation failures injected into the library: 0 none, 1 std::bad_alloc,
// 2 another exception.
int g_failAllocations = 0;

struct InjectedFailure {};

void* Allocate(std::size_t size) {
  if (g_failAllocations == 1) throw std::bad_alloc();
  if (g_failAllocations == 2) throw InjectedFailure();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

const char* kUserSettings = "Software\\VARISTANE Xelto industrie Application\\VARISTANE\\Settings";

// Runs the test's own body in a child whose store holds this Language.
void RunWithLanguage(const char* testName, const wchar_t* language) {
  TempRegistry registry;
  if (language != nullptr) registry.User().WriteString(platform::Utf8ToWide(kUserSettings), L"Language", language);
  EXPECT_EQ(RunChildTest(std::string("LibraryFrame.") + testName), 0);
}

TEST(LibraryFrame, ErrorTextsInEnglish) {
  if (!IsChildRun()) return RunWithLanguage("ErrorTextsInEnglish", nullptr);
  EXPECT_STREQ(QV_GetLastErrorString(QV_ERR_NOT_INITIALIZED), "XELTO Toolkit not initialized");
  EXPECT_STREQ(QV_GetLastErrorString(QV_ERR_SENSOR_LOAD), "Unable to load the sensor");
  EXPECT_STREQ(QV_GetLastErrorString(QV_ERR_NONE), "No error");
  EXPECT_STREQ(QV_GetLastErrorString(QV_ERR_SENSOR_NOT_CONNECTED),
               "The sensor is not properly connected to the E.C.U.\nShut down the E.C.U. before connecting the "
               "sensor.");
  // A code without a text gives the previous text back.
  EXPECT_STREQ(QV_GetLastErrorString(53), "The sensor is not properly connected to the E.C.U.\nShut down the "
                                          "E.C.U. before connecting the sensor.");
  EXPECT_STREQ(QV_GetLastErrorString(QV_ERR_UNKNOW_MACHINE_TYPE), "Unknow machine type");
  EXPECT_STREQ(QV_GetLastErrorString(-1), "Unknow machine type");
}

TEST(LibraryFrame, ErrorTextsInFrench) {
  if (!IsChildRun()) return RunWithLanguage("ErrorTextsInFrench", L"FR");
  EXPECT_STREQ(QV_GetLastErrorString(QV_ERR_NOT_INITIALIZED), "XELTO Toolkit non initialisé");
  EXPECT_STREQ(QV_GetLastErrorString(QV_ERR_SENSOR_LOAD), "Chargement du capteur impossible");
}

TEST(LibraryFrame, ErrorTextsInGerman) {
  if (!IsChildRun()) return RunWithLanguage("ErrorTextsInGerman", L"DE");
  EXPECT_STREQ(QV_GetLastErrorString(QV_ERR_NOT_INITIALIZED), "XELTO Toolkit nicht initialisiert");
}

TEST(LibraryFrame, ErrorTextsInJapanese) {
  if (!IsChildRun()) return RunWithLanguage("ErrorTextsInJapanese", L"JPN");
  EXPECT_STREQ(QV_GetLastErrorString(QV_ERR_NOT_INITIALIZED), "XELTO Toolkit が初期化されていません");
}

TEST(LibraryFrame, UnknownOrLowerCaseLanguageGivesEnglish) {
  if (!IsChildRun()) return RunWithLanguage("UnknownOrLowerCaseLanguageGivesEnglish", L"fr");
  EXPECT_STREQ(QV_GetLastErrorString(QV_ERR_NOT_INITIALIZED), "XELTO Toolkit not initialized");
}

TEST(LibraryFrame, NoExceptionLeavesAnExportAndTheLastErrorIsReadOnce) {
  if (!IsChildRun()) return RunWithLanguage("NoExceptionLeavesAnExportAndTheLastErrorIsReadOnce", nullptr);
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NONE);  // cleared at library start

  g_failAllocations = 1;
  const char* text = QV_GetLastErrorString(QV_ERR_NOT_INITIALIZED);
  g_failAllocations = 0;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NONE);

  g_failAllocations = 2;
  text = QV_GetLastErrorString(QV_ERR_SENSOR_LOAD);
  g_failAllocations = 0;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_INTERNAL_ERROR);
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NONE);

  // The export works again afterwards.
  EXPECT_STREQ(QV_GetLastErrorString(QV_ERR_SENSOR_LOAD), "Unable to load the sensor");
}

TEST(LibraryFrame, MessagesPassThroughWhileNoDriverIsBound) {
  if (!IsChildRun()) return RunWithLanguage("MessagesPassThroughWhileNoDriverIsBound", nullptr);
  QV_MSG message{};
  message.message = 0x0100;
  EXPECT_EQ(QV_PreTranslateMessage(&message), 0);
  EXPECT_EQ(QV_PreTranslateMessage(nullptr), 0);
}

}  // namespace

// Every allocation of the process goes through the injector.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs detached with Console on, a display and a stand-in for xterm that
// copies what the terminal shows into XELTO_TEST_TERMINAL.
TEST(LibraryFrame, StartOpensTheDebugConsoleWhenAskedFor) {
  if (IsChildRun()) {
    const char* shown = std::getenv("XELTO_TEST_TERMINAL");
    ASSERT_NE(shown, nullptr);
    // Only a guard against a hang: the terminal's copy may come late on a
    // loaded machine.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ReadText(shown).find("version") == std::string::npos && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(ReadText(shown).find("XeltoCore.dll   - version 1.0.0.0"), std::string::npos);
    return;
  }
  TempRegistry registry;
  registry.User().WriteBinary(L"Software\\VARISTANE Xelto industrie Application\\VARISTANE\\Config", L"Console",
                              {1});
  const std::filesystem::path bin = registry.Folder() / "bin";
  InstallFakeTerminal(bin);
  const std::string shown = (registry.Folder() / "shown.txt").string();
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("XELTO_TEST_TERMINAL", shown.c_str(), 1);
  ::setenv("DISPLAY", ":77", 1);
  ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  const int result = RunChildTest("LibraryFrame.StartOpensTheDebugConsoleWhenAskedFor", nullptr, true);
  ::setenv("PATH", path.c_str(), 1);
  ::unsetenv("DISPLAY");
  EXPECT_EQ(result, 0);
  EXPECT_NE(ReadText(shown).find("XeltoCore.dll   - version 1.0.0.0"), std::string::npos);
}

}  // namespace
