// The video-settings window and its camera view going in the middle of
// their own handlers: a person's Escape or close box, the host destroying
// the window, or the core's end, at every call point the loop finds (each
// wait for the unit, the other pumps, the host's callbacks and counter
// subscriber, the boxes). Nothing of the window is used after it went (the
// tests run under ASan).
#include "CQV_CmdVideoSetup.h"
#include "CQV_DialogVideoSetup.h"
#include "CQV_Ecu.h"
#include "DriverTestSupport.h"
#include "IniProfile.h"
#include "MessageBox.h"
#include "NamedSettings.h"
#include "Reentry.h"
#include "RegistrySettings.h"
#include "SessionSlices.h"
#include "WindowTest.h"
#include "CallPointLoop.h"
#include "Text.h"

#include <QComboBox>
#include <QDialog>
#include <QCoreApplication>
#include <QPointer>

#include <memory>
#include <string>

using namespace drivertest;
using Dlg = CQV_DialogVideoSetup;

namespace {

// What stands before the window opens: nothing; a named setting chosen last
// and the automatic set-up available; "<Custom>" chosen last, the automatic
// set-up on and a counter subscriber of the host.
enum class Before { Nothing, NamedSetting, CustomSubscriber };
void OnQcnt(const std::uint8_t*) {}

class VideoWindowReentry : public DriverTest {
 protected:
  explicit VideoWindowReentry(double timeScale = 0.1) : DriverTest(timeScale) {}
  void SetUp() override { StartUnit(); }
  ~VideoWindowReentry() override {
    if (m_app) EndDriver();
  }

  // The settings the window opens with: a named setting "Brass" in the file.
  void ChooseLastSetting(Before before) {
    ASSERT_TRUE(platform::WriteProfileString((m_hardware.Path() / "REGLAGE.INI").string(), L"Brass", L"POWER", L"3"));
    SetLastVideoSetup(before == Before::CustomSubscriber ? L"<Custom>"
                      : before == Before::NamedSetting   ? L"Brass"
                                                         : L"<Default>");
  }
  void Prepare(Before before) {
    ChooseLastSetting(before);
    SetConfigByte(L"AutomaticVideoSetupAvailable", before != Before::Nothing ? 1 : 0);
    SetConfigByte(L"AutomaticVideoSetupEnable", before == Before::CustomSubscriber ? 1 : 0);
    MakeApp();
    StartSensor();
    // The sensor's start makes "<Custom>" the default setting.
    ChooseLastSetting(before);
    if (before == Before::CustomSubscriber) m_app->SuscribeToAcquisitionQCNT(OnQcnt);
  }

  Dlg* Dialog() const { return m_app->GetVideoCommand()->GetVideoDialog(); }

  QWidget* Window() const { return m_app->GetVideoCommand()->GetDialogHwnd(); }
};

// The video-settings window ended every way (Escape, its close box, the
// host's delete, the core's end) at every call point of its sessions, found
// by the loop: the unit waits and the other pumps, the host's
// new-frequencies and closed callbacks, the confirmation box. Nothing of the
// window is used after it went (ASan), the host hears of its closing at
// most once (once when it closed), and a window that went does not leave
// the unit streaming for it.
int g_closings = 0;
bool g_callbackRan = false;
void OnVideoClosed() {
  ++g_closings;
  uitest::CallPoints::Get().Reached("message closed");
}
void OnVideoKey(std::int32_t) { uitest::CallPoints::Get().Reached("message key"); }
void OnFrequenciesChanged() {
  g_callbackRan = true;
  uitest::CallPoints::Get().Reached("message new frequencies");
}

class VideoWindowLoop : public VideoWindowReentry, public ::testing::WithParamInterface<uitest::SessionSlice> {
 protected:
  VideoWindowLoop() : VideoWindowReentry(0.02) {}

  std::size_t m_boxesBefore = 0;

  // No box but the deletion's question showed since the session started
  // (none for a connection the sensor's end took, none for a reconnection).
  void ExpectOnlyTheSessionsBoxes() const {
    const std::vector<platform::MessageBoxRequest> shown = m_boxes.Shown();
    for (std::size_t i = m_boxesBefore; i < shown.size(); ++i)
      EXPECT_EQ(shown[i].text.rfind(L"Are you sure you want to delete", 0), 0u) << platform::WideToUtf8(shown[i].text);
  }

  uitest::WindowLoop Loop(const char* name, Before state, std::vector<uitest::SessionStep> steps) {
    uitest::WindowLoop loop{name, QString::number(Dlg::kTemplateId), std::move(steps)};
    loop.pumpSites = true;
    loop.pointsMayShift = true;  // the simulated unit answers from its own thread
    loop.start = [this, state] {
      // A core that ended starts again; otherwise the session goes on with
      // the started sensor.
      if (m_app == nullptr || !UnitIdle(*m_app)) {
        if (m_app) EndDriver();
        Prepare(state);
      }
      ChooseLastSetting(state);
      m_app->SetNewFrequenciesCallback(&OnFrequenciesChanged);
      uitest::ReachBoxesOf(m_boxes);
      g_closings = 0;
      m_requestMark = m_sim.Requests().Size();
      m_boxesBefore = m_boxes.Shown().size();
    };
    loop.endCore = [this] { EndCore(*m_app); };
    loop.restartCore = [this] { RestartCore(*m_app, m_host.get()); };
    loop.check = [this, state](std::optional<uitest::WindowEnd> way) {
      m_boxes.WhileShown(nullptr);
      ExpectOnlyTheSessionsBoxes();
      EXPECT_LE(g_closings, 1) << "the host hears of the closing at most once";
      if (way && uitest::EndsTheCore(*way)) return;
      if (way != uitest::WindowEnd::HostDestroys) {
        EXPECT_EQ(g_closings, 1) << "the host heard of the closing";
      }
      EXPECT_EQ(Dialog(), nullptr) << "the window went";
      if (state == Before::CustomSubscriber) return;  // the counter stream goes on for the subscriber
      // The last stream the window started is stopped (once the unit's
      // link is free).
      EXPECT_TRUE(PumpUntil([&] { return StreamStopped(); })) << "the unit is not left streaming";
    };
    return loop;
  }

  std::function<void()> Click(int id) {
    return [this, id] {
      if (Dlg* dialog = Dialog()) uitest::Click(*dialog, id);
    };
  }
  std::function<void()> Choose(const wchar_t* name) {
    return [this, name] {
      Dlg* dialog = Dialog();
      auto* combo = dialog != nullptr ? dialog->Item<QComboBox>(Dlg::kNameCombo) : nullptr;
      if (combo == nullptr) return;
      const int index = dialog->ListFind(Dlg::kNameCombo, name);
      dialog->ListSelect(Dlg::kNameCombo, index);
      emit combo->activated(index);
    };
  }
  uitest::SessionStep Open() {
    return {"open", [this] { m_app->VideoSetup(true, nullptr, &OnVideoKey, &OnVideoClosed); }};
  }
  uitest::SessionStep Escape() {
    return {"escape", [this] {
              if (Dlg* dialog = Dialog()) uitest::PressKey(dialog->GetWindow(), Qt::Key_Escape);
            }};
  }

  // The sessions of the video-settings window.
  uitest::WindowLoop SessionLoop(int session) {
    switch (session) {
      case 0:
        return Loop("video-settings window, a named setting", Before::NamedSetting, {
            Open(),
            {"laser power", Click(1019)},
            {"integration time", Click(1031)},
            {"slider", [this] {
               if (Dlg* dialog = Dialog()) uitest::MoveSlider(*dialog, Dlg::kSlider, 100);
             }},
            {"choose <Custom>", Choose(L"<Custom>")},
            {"choose Brass", Choose(L"Brass")},
            {"delete", [this] {
               m_boxes.QueueAnswer(platform::IDYES);
               Click(Dlg::kDeleteButton)();
             }},
            {"automatic set-up", Click(Dlg::kAutomaticCheck)},
            {"the unit's new values", [this] {
               g_callbackRan = false;
               m_sim.SendVideoSettingsModified(40, 1, 2);
               uitest::CallPoints::Get().PassOverNextPump();
               PumpUntil([&] { return g_callbackRan || Dialog() == nullptr || !m_app->IsConnected(); });
             }},
            Escape(),
        });
      case 1:
        return Loop("video-settings window, <Custom>, automatic, a counter subscriber", Before::CustomSubscriber,
                    {Open(), Escape()});
      default:
        return Loop("video-settings window, the host's close", Before::NamedSetting, {
            Open(),
            {"the host closes", [this] { m_app->CloseVideoSetup(); }},
        });
    }
  }
};

// The sessions of the video-settings window: opening with a named setting
// chosen last and the automatic set-up available, the laser power, the
// integration time, the look-up table's slider, "<Custom>" and the named
// setting chosen, its deletion confirmed, the automatic set-up, new values
// from the unit, Escape; opening with "<Custom>" chosen last, the automatic
// set-up on and a counter subscriber (the host's acquisition ends first),
// Escape (the counter stream comes back); opening and the host's close
// (CloseVideoSetup).
TEST_P(VideoWindowLoop, EveryCallPointOfItsSessions) {
  const auto [session, slice] = GetParam();
  uitest::RunCallPointLoop(SessionLoop(session), slice);
}

// No modal window runs in these sessions; the first, the longest, runs in
// two slices a way.
std::vector<uitest::SessionSlice> VideoWindowSlices() {
  std::vector<uitest::SessionSlice> slices;
  for (int session : {0, 1, 2})
    uitest::AddSessionSlices(slices, session, uitest::SessionWays(false, true), session == 0 ? 2 : 1);
  return slices;
}
std::string VideoWindowSliceName(const ::testing::TestParamInfo<uitest::SessionSlice>& info) {
  return uitest::SessionSliceName({"NamedSetting", "CustomSubscriber", "HostCloses"}, info.param);
}
INSTANTIATE_TEST_SUITE_P(Slices, VideoWindowLoop, ::testing::ValuesIn(VideoWindowSlices()), VideoWindowSliceName);

// The camera view of the video window ended every way at every call point
// of a session in which the host subscribes to the counter stream: the
// lines reach the view, then the host's subscriber (the first three are call
// points). The view goes with its window, and a window the person closed
// gives the stream back to the subscriber. No counter stream restarts on an
// ended sensor.
int g_subscriberLines = 0;
void OnCounterLine(const std::uint8_t*) {
  if (++g_subscriberLines <= 3) uitest::CallPoints::Get().Reached("message counter line");
}

class CameraViewLoop : public VideoWindowLoop {};

TEST_P(CameraViewLoop, EveryCallPointOfItsSession) {
  InstallCalibration(FullFieldCalibration());
  QPointer<CQV_DialogViewCamera> view;
  bool subscribed = false;
  uitest::WindowLoop loop = Loop("camera view", Before::Nothing, {
      {"open", [&] {
         m_app->VideoSetup(true, nullptr, &OnVideoKey, &OnVideoClosed);
         view = Dialog() != nullptr ? Dialog()->GetCameraView() : nullptr;
       }},
      // Subscribing calls nothing back: the step waits for the lines it
      // brings the host.
      {"the host subscribes and lines come", [&] {
         subscribed = true;
         m_app->SuscribeToAcquisitionQCNT(OnCounterLine);
         uitest::CallPoints::Get().PassOverNextPump();
         PumpUntil([&] { return g_subscriberLines >= 3 || Dialog() == nullptr || !m_app->IsConnected(); });
       }},
      Escape(),
  });
  const std::function<void()> start = loop.start;
  loop.start = [&, start] {
    start();
    g_subscriberLines = 0;
    subscribed = false;
  };
  loop.check = [&](std::optional<uitest::WindowEnd> way) {
    m_boxes.WhileShown(nullptr);
    ExpectOnlyTheSessionsBoxes();
    EXPECT_LE(g_closings, 1) << "the host hears of the closing at most once";
    if (way && uitest::EndsTheCore(*way)) return;
    uitest::Settle();
    EXPECT_TRUE(view.isNull()) << "the view went with its window";
    if (subscribed && way != uitest::WindowEnd::HostDestroys) {
      const int lines = g_subscriberLines;
      EXPECT_TRUE(PumpUntil([&] { return g_subscriberLines >= lines + 3; })) << "the stream goes on for the host";
    }
    m_app->UnSuscribeFromAcquisitionQCNT(OnCounterLine);
  };
  uitest::RunCallPointLoop(loop, std::get<1>(GetParam()));
}

std::vector<uitest::SessionSlice> CameraViewSlices() {
  std::vector<uitest::SessionSlice> slices;
  uitest::AddSessionSlices(slices, 0, uitest::SessionWays(false, true));
  return slices;
}
std::string CameraViewSliceName(const ::testing::TestParamInfo<uitest::SessionSlice>& info) {
  return uitest::SessionSliceName({"CameraView"}, info.param);
}
INSTANTIATE_TEST_SUITE_P(Slices, CameraViewLoop, ::testing::ValuesIn(CameraViewSlices()), CameraViewSliceName);
}  // namespace
