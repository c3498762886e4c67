// The video-settings window going in the middle of its own handlers: a
// person's Escape or close box, the host destroying the window or closing it
// (CloseVideoSetup), or the core's end, inside each wait for the unit, the
// pump that lets the acquisition end and the host's new-frequencies
// callback. Each handler stops there: nothing of the window is used after it
// went (the tests run under ASan), and the window is gone when the handler
// returns.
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

#include <QComboBox>
#include <QDialog>
#include <QCoreApplication>
#include <QPointer>

#include <memory>
#include <string>

using namespace drivertest;
using Dlg = CQV_DialogVideoSetup;

namespace {

// What stands before the window opens.
enum class Before { Nothing, Subscriber, CustomSetting, NamedSetting, AutomaticAvailable, AutomaticOn };
// What the person, the host or the unit does: open the window, use a
// control, press Escape, close the window (CloseVideoSetup), send new video
// values.
enum class Act { Open, PowerRadio, TimeRadio, Slider, ChooseName, Delete, AutomaticCheck, Escape, HostCloses, UnitValues };
// Where the window goes: in a wait for the unit (for the request of `code`),
// in the pump after the acquisition's end, in the new-frequencies callback,
// while the confirmation box shows.
enum class Inside { UnitWait, Pump, NewFrequencies, Box };

struct Point {
  const char* name;
  Before before;
  Act act;
  Inside inside;
  std::uint8_t code = 0;
};

constexpr std::uint8_t kFunctionCode = 13;  // the automatic set-up
constexpr std::uint8_t kLaserPowerCode = 40;
constexpr std::uint8_t kIntegrationTimeCode = 42;
constexpr std::uint8_t kLutCode = 50;
constexpr std::uint8_t kVideoSettingsCode = 54;  // written, or read for "<Custom>"
constexpr std::uint8_t kStartCode = 130;
constexpr std::uint8_t kStopCode = 131;

const Point kPoints[] = {
    {"OpeningAcquisitionEnded", Before::Subscriber, Act::Open, Inside::UnitWait, kStopCode},
    {"OpeningPumpAfterTheAcquisitionsEnd", Before::Subscriber, Act::Open, Inside::Pump},
    {"OpeningSettingsWritten", Before::Nothing, Act::Open, Inside::UnitWait, kVideoSettingsCode},
    {"OpeningCustomSettingsRead", Before::CustomSetting, Act::Open, Inside::UnitWait, kVideoSettingsCode},
    {"OpeningAutomaticSetupSent", Before::AutomaticOn, Act::Open, Inside::UnitWait, kFunctionCode},
    {"OpeningStreamStarted", Before::Nothing, Act::Open, Inside::UnitWait, kStartCode},
    {"PowerRadioPowerSent", Before::Nothing, Act::PowerRadio, Inside::UnitWait, kLaserPowerCode},
    {"PowerRadioSettingsWritten", Before::Nothing, Act::PowerRadio, Inside::UnitWait, kVideoSettingsCode},
    {"TimeRadioTimeSent", Before::Nothing, Act::TimeRadio, Inside::UnitWait, kIntegrationTimeCode},
    {"TimeRadioSettingsWritten", Before::Nothing, Act::TimeRadio, Inside::UnitWait, kVideoSettingsCode},
    {"TimeRadioNewFrequencies", Before::Nothing, Act::TimeRadio, Inside::NewFrequencies},
    {"SliderLutSent", Before::Nothing, Act::Slider, Inside::UnitWait, kLutCode},
    {"SliderSettingsWritten", Before::Nothing, Act::Slider, Inside::UnitWait, kVideoSettingsCode},
    {"SettingChosenSettingsWritten", Before::Nothing, Act::ChooseName, Inside::UnitWait, kVideoSettingsCode},
    {"DeleteConfirmation", Before::NamedSetting, Act::Delete, Inside::Box},
    {"DeleteSettingsWritten", Before::NamedSetting, Act::Delete, Inside::UnitWait, kVideoSettingsCode},
    {"AutomaticCheckSetupSent", Before::AutomaticAvailable, Act::AutomaticCheck, Inside::UnitWait, kFunctionCode},
    {"AutomaticCheckSettingsWritten", Before::AutomaticAvailable, Act::AutomaticCheck, Inside::UnitWait,
     kVideoSettingsCode},
    {"UnitsNewValuesNewFrequencies", Before::Nothing, Act::UnitValues, Inside::NewFrequencies},
    {"EscapeStreamStopped", Before::Nothing, Act::Escape, Inside::UnitWait, kStopCode},
    {"EscapeCounterStreamRestarted", Before::Subscriber, Act::Escape, Inside::UnitWait, kStartCode},
    {"HostClosesStreamStopped", Before::Nothing, Act::HostCloses, Inside::UnitWait, kStopCode},
};

// The ending the host's new-frequencies callback runs, once.
std::function<void()> g_endInCallback;
bool g_callbackRan = false;
void OnNewFrequencies() {
  g_callbackRan = true;
  if (!g_endInCallback) return;
  const std::function<void()> end = std::move(g_endInCallback);
  g_endInCallback = nullptr;
  end();
}
void OnQcnt(const std::uint8_t*) {}

class VideoWindowReentry : public DriverTest, public ::testing::WithParamInterface<Point> {
 protected:
  void SetUp() override { StartUnit(); }
  ~VideoWindowReentry() override {
    g_endInCallback = nullptr;
    if (m_app) EndDriver();
  }

  void Prepare(Before before) {
    ASSERT_TRUE(platform::WriteProfileString((m_hardware.Path() / "REGLAGE.INI").string(), L"Brass", L"POWER", L"3"));
    SetLastVideoSetup(before == Before::CustomSetting ? L"<Custom>"
                      : before == Before::NamedSetting ? L"Brass"
                                                       : L"<Default>");
    const bool automatic = before == Before::AutomaticAvailable || before == Before::AutomaticOn;
    SetConfigByte(L"AutomaticVideoSetupAvailable", automatic ? 1 : 0);
    SetConfigByte(L"AutomaticVideoSetupEnable", before == Before::AutomaticOn ? 1 : 0);
    MakeApp();
    StartSensor();
    // The sensor's start makes "<Custom>" the default setting.
    if (before == Before::CustomSetting) SetLastVideoSetup(L"<Custom>");
    if (before == Before::Subscriber) m_app->SuscribeToAcquisitionQCNT(OnQcnt);
  }

  Dlg* Dialog() const { return m_app->GetVideoCommand()->GetVideoDialog(); }

  void Do(Act act) {
    QV_HWND window = nullptr;
    if (act == Act::Open) {
      m_app->VideoSetup(true, &window, nullptr, nullptr);
      return;
    }
    Dlg* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    switch (act) {
      case Act::PowerRadio: uitest::Click(*dialog, 1019); break;
      case Act::TimeRadio: uitest::Click(*dialog, 1031); break;
      case Act::Slider: uitest::MoveSlider(*dialog, Dlg::kSlider, 100); break;
      case Act::ChooseName: {
        auto* combo = dialog->Item<QComboBox>(Dlg::kNameCombo);
        ASSERT_NE(combo, nullptr);
        const int index = dialog->ListFind(Dlg::kNameCombo, L"<Custom>");
        dialog->ListSelect(Dlg::kNameCombo, index);
        emit combo->activated(index);
        break;
      }
      case Act::Delete:
        m_boxes.QueueAnswer(platform::IDYES);
        uitest::Click(*dialog, Dlg::kDeleteButton);
        break;
      case Act::AutomaticCheck: uitest::Click(*dialog, Dlg::kAutomaticCheck); break;
      case Act::Escape: uitest::PressKey(dialog->GetWindow(), Qt::Key_Escape); break;
      case Act::HostCloses: m_app->CloseVideoSetup(); break;
      case Act::UnitValues:
        m_sim.SendVideoSettingsModified(40, 1, 2);
        PumpUntil([] { return g_callbackRan; });
        break;
      case Act::Open: break;
    }
  }

  // Runs the point with the window made to go by `end`; `closes` tells
  // whether the window is gone afterwards.
  void Run(const Point& point, const std::string& way, const std::function<void()>& end, bool closes) {
    SCOPED_TRACE(way);
    Prepare(point.before);
    if (point.act != Act::Open) {
      m_app->VideoSetup(true, nullptr, nullptr, nullptr);
      ASSERT_NE(Dialog(), nullptr);
    }
    g_callbackRan = false;
    m_app->SetNewFrequenciesCallback(point.inside == Inside::NewFrequencies ? OnNewFrequencies : nullptr);
    bool ended = false;
    const auto endNow = [&] {
      ended = true;
      end();
    };
    std::unique_ptr<UnitWaitTimer> unitWait;
    std::unique_ptr<HostTimer> pump;
    switch (point.inside) {
      case Inside::UnitWait: unitWait = std::make_unique<UnitWaitTimer>(*m_app, m_sim, point.code, endNow); break;
      case Inside::Pump: pump = std::make_unique<HostTimer>([&] { return UnitIdle(*m_app); }, endNow); break;
      case Inside::NewFrequencies: g_endInCallback = endNow; break;
      case Inside::Box:
        m_boxes.WhileShown([&](const platform::MessageBoxRequest&) {
          if (!ended) endNow();
        });
        break;
    }
    Do(point.act);
    unitWait.reset();
    pump.reset();
    m_boxes.WhileShown(nullptr);
    EXPECT_TRUE(ended) << "the window was not ended inside the handler";
    if (closes) {
      EXPECT_EQ(Dialog(), nullptr) << "the window outlived the handler";
    }
    EndDriver();
  }

  QWidget* Window() const { return m_app->GetVideoCommand()->GetDialogHwnd(); }
};

TEST_P(VideoWindowReentry, TheWindowGoesInsideTheHandler) {
  const Point& point = GetParam();
  for (uitest::WindowEnd ending : uitest::kWindowEnds) {
    Run(point, uitest::WindowEndName(ending), [&] { EndWindow(ending, Window(), *m_app); }, ending != uitest::WindowEnd::CoreEnded);
    if (HasFatalFailure()) return;
  }
  Run(point, "host closes the video window", [&] { m_app->CloseVideoSetup(); }, true);
}

INSTANTIATE_TEST_SUITE_P(Points, VideoWindowReentry, ::testing::ValuesIn(kPoints),
                         [](const ::testing::TestParamInfo<Point>& info) { return std::string(info.param.name); });

// The camera view while its window goes inside the host's counter
// subscriber, called for each line just after the view got it: the lines
// that follow reach the subscriber but no longer the view, which went with
// its window.
std::function<void()> g_endInSubscriber;
int g_linesAfterEnd = 0;
void OnLineForSubscriber(const std::uint8_t*) {
  if (!g_endInSubscriber) {
    ++g_linesAfterEnd;
    return;
  }
  const std::function<void()> end = std::move(g_endInSubscriber);
  g_endInSubscriber = nullptr;
  end();
}

class CameraViewReentry : public VideoWindowReentry {
 protected:
  ~CameraViewReentry() override { g_endInSubscriber = nullptr; }
};

TEST_F(CameraViewReentry, TheViewGoesWithItsWindowInsideTheLineRelay) {
  InstallCalibration(FullFieldCalibration());
  for (uitest::WindowEnd ending : uitest::kWindowEnds) {
    SCOPED_TRACE(uitest::WindowEndName(ending));
    Prepare(Before::Nothing);
    ASSERT_TRUE(m_app->VideoSetup(true, nullptr, nullptr, nullptr));
    ASSERT_NE(Dialog(), nullptr);
    const QPointer<CQV_DialogViewCamera> view = Dialog()->GetCameraView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return view->GetLine() != nullptr; }));
    m_app->SuscribeToAcquisitionQCNT(OnLineForSubscriber);
    g_linesAfterEnd = 0;
    bool ended = false;
    g_endInSubscriber = [&] {
      ended = true;
      EndWindow(ending, Window(), *m_app);
    };
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    if (ending == uitest::WindowEnd::CoreEnded) {
      EndDriver();
      continue;
    }
    EXPECT_EQ(Dialog(), nullptr);
    // A window closed by the person gives the counter stream back to the
    // subscriber; one the host destroyed leaves its last requested lines.
    if (ending == uitest::WindowEnd::Escape || ending == uitest::WindowEnd::CloseBox) {
      EXPECT_TRUE(PumpUntil([] { return g_linesAfterEnd >= 3; })) << "the stream goes on without the window";
    } else {
      PumpFor(300);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
    EndDriver();
  }
}

}  // namespace
