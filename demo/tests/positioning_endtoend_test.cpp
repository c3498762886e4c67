// A synchronous positioning scan end to end: the core with the real scanner
// driver against the control-unit simulator, the demo's counter machine
// sweeping the sphere, the positioning window opened with method 1 (the
// unit sends a line each time it is asked) and its Scan and Stop clicked as
// a user does. The lines drawn are those Stop keeps in the sphere file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "AppHost.h"
#include "CoreApi.h"
#include "CQV_File.h"
#include "CQV_ListStripe.h"
#include "DemoWorld.h"
#include "DynamicLibrary.h"
#include "Files.h"
#include "MessagePump.h"
#include "TempRegistry.h"
#include "Text.h"

namespace {

constexpr int kScanButton = 1044;
constexpr int kStopButton = 1035;
// Lines the unit must have sent before Stop, and how long that may take on a
// loaded machine (a scan that stops streaming never gets there).
constexpr long kLinesWanted = 6;
constexpr std::uint32_t kPatienceMs = 60000;

decltype(&QV_StartScannerAcquisitionInPositioning) g_startStream = nullptr;
int g_streamsStarted = 0;

// The host answers message 12 by starting the positioning stream.
void OnClientMessage(std::uint32_t code, void*, std::uint32_t) {
  if (code == QV_MSG_ACQUISITION_STARTED && g_startStream != nullptr && g_startStream() != 0) ++g_streamsStarted;
}

void ClickButton(QWidget& window, int id) {
  auto* button = window.findChild<QAbstractButton*>(QString::number(id));
  ASSERT_NE(button, nullptr) << id;
  ASSERT_TRUE(button->isEnabled()) << id;
  QTest::mouseClick(button, Qt::LeftButton);
}

int StripesIn(const std::string& path) {
  if (!platform::FileExists(path)) return -1;
  std::unique_ptr<CQV_File> file = CQV_File::OpenScanFile(platform::Utf8ToWide(path), nullptr, CQV_File::kindTAZ);
  if (file == nullptr || !file->OpenFile(0) || file->GetListStripe() == nullptr) return -1;
  return file->GetListStripe()->GetSize();
}

TEST(PositioningEndToEndTest, ASynchronousPositioningOnTheCounterMachineKeepsStreaming) {
  platform::EnsureApplication();
  TempRegistry registry;
  DemoOptions options;
  options.unitTimeScale = 0.3;
  DemoWorld world(options);
  CoreApi core;
  std::string error;
  ASSERT_TRUE(world.Start(error) && core.Load(error)) << error;
  platform::DynamicLibrary library;
  ASSERT_TRUE(library.Open(platform::ExecutableFolder() / "libXeltoCore.so"));
  const auto open = library.SymbolAs<decltype(&QV_OpenPositioningWindowExt)>("QV_OpenPositioningWindowExt");
  g_startStream = library.SymbolAs<decltype(&QV_StartScannerAcquisitionInPositioning)>(
      "QV_StartScannerAcquisitionInPositioning");
  ASSERT_NE(open, nullptr);
  ASSERT_NE(g_startStream, nullptr);
  g_streamsStarted = 0;

  QWidget host;
  // Counters preset to what they read: no preset dialog opens.
  ASSERT_TRUE(core.StartOnCounterMachine(&host, DemoWorld::kCalibrationName, &OnClientMessage));
  const CQVToolkitIndex index = IdentityIndex("Index");
  QV_HWND handle = nullptr;
  constexpr std::uint8_t kSynchronous = 1;
  ASSERT_TRUE(open(nullptr, kSynchronous, &index, 1, 1, &handle, 30, 25.0, 0, 0, 0, 0)) << core.GetLastErrorCode();
  auto* window = static_cast<QWidget*>(handle);
  ASSERT_NE(window, nullptr);

  ClickButton(*window, kScanButton);
  // The unit sends a line only when asked: it gets past the first line only
  // while each drawn line asks for the next.
  platform::MessagePump::Instance().Run(kPatienceMs, [&] { return world.RenderedLines() >= kLinesWanted; });
  ClickButton(*window, kStopButton);
  EXPECT_EQ(g_streamsStarted, 1);

  // The sweep moves every line by more than the drawing distance: each line
  // the unit sent is drawn.
  const int stripes = StripesIn((std::filesystem::path(world.HardwareFolder()) / "QVSphere_Index.taz").string());
  EXPECT_GE(stripes, kLinesWanted - 1) << world.RenderedLines() << " lines sent";
  core.EndXELTO(1);
  g_startStream = nullptr;
}

}  // namespace
