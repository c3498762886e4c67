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
// new-frequencies and closed callbacks, the confirmation box. The sessions:
// opening with a named setting chosen last and the automatic set-up
// available, the laser power, the integration time, the look-up table's
// slider, "<Custom>" and the named setting chosen, its deletion confirmed,
// the automatic set-up, new values from the unit, Escape; opening with
// "<Custom>" chosen last, the automatic set-up on and a counter subscriber
// (the host's acquisition ends first), Escape (the counter stream comes
// back); opening and the host's close (CloseVideoSetup). Nothing of the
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

class VideoWindowLoop : public VideoWindowReentry {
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
    loop.check = [this, state](std::optional<uitest::WindowEnd> way) {
      m_boxes.WhileShown(nullptr);
      ExpectOnlyTheSessionsBoxes();
      EXPECT_LE(g_closings, 1) << "the host hears of the closing at most once";
      if (way == uitest::WindowEnd::CoreEnded) return;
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
};

TEST_F(VideoWindowLoop, EveryCallPointOfItsSessions) {
  const auto click = [&](int id) {
    return [&, id] {
      if (Dlg* dialog = Dialog()) uitest::Click(*dialog, id);
    };
  };
  const auto choose = [&](const wchar_t* name) {
    return [&, name] {
      Dlg* dialog = Dialog();
      auto* combo = dialog != nullptr ? dialog->Item<QComboBox>(Dlg::kNameCombo) : nullptr;
      if (combo == nullptr) return;
      const int index = dialog->ListFind(Dlg::kNameCombo, name);
      dialog->ListSelect(Dlg::kNameCombo, index);
      emit combo->activated(index);
    };
  };
  const uitest::SessionStep open = {"open", [&] { m_app->VideoSetup(true, nullptr, &OnVideoKey, &OnVideoClosed); }};
  const uitest::SessionStep escape = {"escape", [&] {
                                        if (Dlg* dialog = Dialog()) uitest::PressKey(dialog->GetWindow(), Qt::Key_Escape);
                                      }};
  uitest::WindowLoop loops[] = {
      Loop("video-settings window, a named setting", Before::NamedSetting, {
          open,
          {"laser power", click(1019)},
          {"integration time", click(1031)},
          {"slider", [&] {
             if (Dlg* dialog = Dialog()) uitest::MoveSlider(*dialog, Dlg::kSlider, 100);
           }},
          {"choose <Custom>", choose(L"<Custom>")},
          {"choose Brass", choose(L"Brass")},
          {"delete", [&] {
             m_boxes.QueueAnswer(platform::IDYES);
             click(Dlg::kDeleteButton)();
           }},
          {"automatic set-up", click(Dlg::kAutomaticCheck)},
          {"the unit's new values", [&] {
             g_callbackRan = false;
             m_sim.SendVideoSettingsModified(40, 1, 2);
             uitest::CallPoints::Get().PassOverNextPump();
             PumpUntil([&] { return g_callbackRan || Dialog() == nullptr || !m_app->IsConnected(); });
           }},
          escape,
      }),
      Loop("video-settings window, <Custom>, automatic, a counter subscriber", Before::CustomSubscriber, {open, escape}),
      Loop("video-settings window, the host's close", Before::NamedSetting, {
          open,
          {"the host closes", [&] { m_app->CloseVideoSetup(); }},
      }),
  };
  for (const uitest::WindowLoop& loop : loops) {
    uitest::RunCallPointLoop(loop);
    // The next session starts from its own state.
    EndDriver();
    m_app.reset();
  }
}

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

TEST_F(VideoWindowLoop, EveryCallPointOfTheCameraView) {
  InstallCalibration(FullFieldCalibration());
  QPointer<CQV_DialogViewCamera> view;
  bool subscribed = false;
  uitest::WindowLoop loop = Loop("camera view", Before::Nothing, {
      {"open", [&] {
         m_app->VideoSetup(true, nullptr, &OnVideoKey, &OnVideoClosed);
         view = Dialog() != nullptr ? Dialog()->GetCameraView() : nullptr;
       }},
      {"the host subscribes", [&] {
         subscribed = true;
         m_app->SuscribeToAcquisitionQCNT(OnCounterLine);
       }},
      {"lines", [&] {
         uitest::CallPoints::Get().PassOverNextPump();
         PumpUntil([&] { return g_subscriberLines >= 3 || Dialog() == nullptr || !m_app->IsConnected(); });
       }},
      {"escape", [&] {
         if (Dlg* dialog = Dialog()) uitest::PressKey(dialog->GetWindow(), Qt::Key_Escape);
       }},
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
    if (way == uitest::WindowEnd::CoreEnded) return;
    uitest::Settle();
    EXPECT_TRUE(view.isNull()) << "the view went with its window";
    if (subscribed && way != uitest::WindowEnd::HostDestroys) {
      const int lines = g_subscriberLines;
      EXPECT_TRUE(PumpUntil([&] { return g_subscriberLines >= lines + 3; })) << "the stream goes on for the host";
    }
    m_app->UnSuscribeFromAcquisitionQCNT(OnCounterLine);
  };
  uitest::RunCallPointLoop(loop);
}
}  // namespace
