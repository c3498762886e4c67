// The scanner properties window: what it shows of the calibration and the
// unit, the recalibration warning, the settings it stores, and its keys.
#include "CQV_DialogTavrelProperties.h"
#include "CQV_Ecu.h"
#include "CalibrationAge.h"
#include "DriverSettings.h"
#include "DriverStrings.h"
#include "DriverTestSupport.h"
#include "NamedSettings.h"
#include "QV_ProdDialog.h"
#include "Reentry.h"
#include "RegistrySettings.h"
#include "StringTable.h"
#include "WindowTest.h"
#include "CallPointLoop.h"
#include "ModalSession.h"
#include "SessionSlices.h"
#include "Text.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <chrono>
#include <functional>

namespace {

using drivertest::DriverTest;
using drivertest::FullFieldCalibration;
using Dlg = CQV_DialogTavrelProperties;

// What a scripted step saw of the window.
struct Seen {
  // Control texts keyed by control id, captured while the window was open.
  std::map<int, std::wstring> texts;
  bool dateRed = false;
  bool deltaEnabled = false;
  bool productionShown = false;
};

// The date lying so many days before today's local date; a negative count gives a date in the
// future.
std::chrono::year_month_day DaysAgo(int days) {
  return std::chrono::year_month_day{std::chrono::sys_days(LocalToday()) - std::chrono::days(days)};
}

class PropertiesWindowTest : public DriverTest {
 protected:
  // A scale of 0.1 is the default; the call-point loop below passes a smaller one.
  explicit PropertiesWindowTest(double timeScale = 0.1) : DriverTest(timeScale) {}
  // The fixture takes day, month and year as plain ints, so each chrono field is converted through
  // unsigned.
  void InstallCalibrationFrom(std::chrono::year_month_day date) {
    InstallCalibration(FullFieldCalibration(static_cast<int>(static_cast<unsigned>(date.day())),
                                            static_cast<int>(static_cast<unsigned>(date.month())),
                                            static_cast<int>(date.year())));
  }

  // Runs the window, looks at it, then ends it with the step.
  Seen Show(const std::function<void(ui::TemplateDialog&)>& end = [](ui::TemplateDialog& d) {
    // By default the window is simply cancelled.
    d.EndDialog(platform::IDCANCEL);
  }) {
    Seen seen;
    // The single step runs once the modal window is open. Texts and states are read before the end
    // step runs, so Seen describes the window as it opened.
    uitest::ModalScript script({[&](ui::TemplateDialog& dialog) {
      for (int id : {Dlg::kModel, Dlg::kSerialNumber, Dlg::kCalibrationDate, Dlg::kRelease, Dlg::kReleaseDate,
                     Dlg::kFirmwareVersion, Dlg::kWParameter, Dlg::kWarning, Dlg::kDelta})
        seen.texts[id] = dialog.GetItemText(id);
      const auto* date = dialog.Item<QLineEdit>(Dlg::kCalibrationDate);
      seen.dateRed = date->palette().color(QPalette::Text) == QColor(Qt::red);
      seen.deltaEnabled = dialog.IsItemEnabled(Dlg::kDelta);
      seen.productionShown = dialog.IsItemShown(Dlg::kProduction);
      end(dialog);
    }});
    // Returns only after the modal loop ends; the step must have run exactly once.
    m_app->PropertiesWindow(m_host.get());
    EXPECT_EQ(script.Answered(), 1u);
    return seen;
  }
};

TEST_F(PropertiesWindowTest, ACalibrationOfAYearAndADayIsDueAgainAndItsDateTurnsRed) {
  struct Case {
    int age;
    bool warned;
  };
  // An age of 365 days is not yet due, 366 days is; a calibration dated 3 days in the future warns
  // of nothing.
  for (const Case c : {Case{365, false}, Case{366, true}, Case{-3, false}}) {
    SCOPED_TRACE(c.age);
    InstallCalibrationFrom(DaysAgo(c.age));
    // The app is made again after each installation so that it reads that case's date.
    MakeApp();
    StartUnit();
    const Seen seen = Show();
    const std::chrono::year_month_day date = DaysAgo(c.age);
    const std::wstring dateText =
        platform::FormatMessage(L"%02d/%02d/%04d", static_cast<unsigned>(date.day()),
                                static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
    EXPECT_EQ(seen.texts.at(Dlg::kCalibrationDate), dateText);
    EXPECT_EQ(seen.texts.at(Dlg::kWarning), c.warned ? platform::LoadString(IDS_RECALIBRATION_WARNING) : L"");
    EXPECT_EQ(seen.dateRed, c.warned);
    // The sensor is ended and the simulator stopped so that the next case starts from nothing.
    EXPECT_TRUE(EndSensorAndWaitForClose());
    m_sim.Stop();
  }
}

TEST_F(PropertiesWindowTest, ShowsTheCalibrationAndTheUnitsVersions) {
  InstallCalibrationFrom(DaysAgo(10));
  MakeApp();
  StartUnit();
  m_sim.ModifyState([](ecusim::UnitState& s) { s.scannerFirmware = 9; });
  const Seen seen = Show([](ui::TemplateDialog& dialog) {
    uitest::Screenshot(dialog, "scanner_properties");
    dialog.EndDialog(platform::IDCANCEL);
  });
  EXPECT_EQ(seen.texts.at(Dlg::kModel), L"Tavrel RQA");
  EXPECT_EQ(seen.texts.at(Dlg::kSerialNumber), L"4711");
  EXPECT_EQ(seen.texts.at(Dlg::kRelease), L"45");
  ASSERT_NE(m_app->GetEcu(), nullptr);
  EXPECT_EQ(seen.texts.at(Dlg::kReleaseDate), m_app->GetEcu()->GetDate());
  EXPECT_FALSE(seen.texts.at(Dlg::kReleaseDate).empty());
  EXPECT_EQ(seen.texts.at(Dlg::kFirmwareVersion), L"9");
  EXPECT_EQ(seen.texts.at(Dlg::kWParameter), L"Available") << "a binary calibration carries the height terms";
  // The delta shows six decimals and stays disabled, since automatic video starts unchecked, as
  // the next tests show by clicking it.
  EXPECT_EQ(seen.texts.at(Dlg::kDelta), L"1.000000");
  EXPECT_FALSE(seen.deltaEnabled);
  EXPECT_FALSE(seen.productionShown);
}

TEST_F(PropertiesWindowTest, AUnitBelowRelease36ReportsNeitherItsDateNorTheFirmware) {
  InstallCalibrationFrom(DaysAgo(10));
  MakeApp();
  StartUnit();
  m_sim.ModifyState([](ecusim::UnitState& s) { s.release = 35; });
  // Answers the message box about the release being too old.
  m_boxes.QueueAnswer(platform::IDOK);  // the release is too old for the driver
  const Seen seen = Show();
  EXPECT_EQ(seen.texts.at(Dlg::kRelease), L"35");
  EXPECT_EQ(seen.texts.at(Dlg::kReleaseDate), L"Not available");
  EXPECT_EQ(seen.texts.at(Dlg::kFirmwareVersion), L"Not available");
}

TEST_F(PropertiesWindowTest, AnImpossibleCalibrationDateIsNotAvailableAndWarnsOfNothing) {
  // 31 February does not exist, so this date cannot be formatted.
  InstallCalibration(FullFieldCalibration(31, 2, 2001));
  MakeApp();
  StartUnit();
  const Seen seen = Show();
  EXPECT_EQ(seen.texts.at(Dlg::kCalibrationDate), L"Not available");
  EXPECT_EQ(seen.texts.at(Dlg::kWarning), L"");
  EXPECT_FALSE(seen.dateRed);
}

TEST_F(PropertiesWindowTest, WithoutACalibrationNoWindowOpens) {
  MakeApp();
  StartUnit();
  // A script with no steps: the test expects PropertiesWindow to return without opening a window.
  uitest::ModalScript none({});
  m_app->PropertiesWindow(m_host.get());
}

TEST_F(PropertiesWindowTest, OkStoresTheFourSettingsAndRefusesADeltaThatIsNoNumber) {
  InstallCalibrationFrom(DaysAgo(10));
  MakeApp();
  StartUnit();
  // The blue LED starts on, so the click on the halo box below turns it off.
  SetConfigByte(L"BlueLed", 1);
  Show([this](ui::TemplateDialog& dialog) {
    uitest::Click(dialog, Dlg::kHalo);
    uitest::Click(dialog, Dlg::kAutomaticVideo);
    EXPECT_TRUE(dialog.IsItemEnabled(Dlg::kDelta));
    uitest::Click(dialog, Dlg::kContinuousMode);
    // Text that is not a number makes OK show a message box instead of closing the window; the
    // second OK with 2.5 succeeds.
    uitest::Type(dialog, Dlg::kDelta, QStringLiteral("abc"));
    uitest::Click(dialog, platform::IDOK);
    ASSERT_FALSE(m_boxes.Shown().empty());
    EXPECT_EQ(m_boxes.Shown().back().text, L"abc is not a valid number");
    EXPECT_TRUE(dialog.GetWindow()->isVisible()) << "the dialog stays";
    uitest::Type(dialog, Dlg::kDelta, QStringLiteral("2.5"));
    uitest::Click(dialog, platform::IDOK);
  });
  EXPECT_EQ(GetBlueLed(), 0);
  EXPECT_EQ(GetAutomaticVideoSetupAvailable(), 1);
  EXPECT_EQ(GetTavrelContinuousMode(), 1);
  // The delta is stored as text with six decimals.
  EXPECT_EQ(ConfigString(L"AutomaticVideoSetupDelta", L""), L"2.500000");

  // Cancel keeps what is stored.
  Show([](ui::TemplateDialog& dialog) {
    // The click is made but Cancel throws it away, so the mode stored earlier stays 1.
    uitest::Click(dialog, Dlg::kContinuousMode);
    uitest::Click(dialog, platform::IDCANCEL);
  });
  EXPECT_EQ(GetTavrelContinuousMode(), 1);
}

TEST_F(PropertiesWindowTest, F12RevealsProductionWhichOpensTheFactoryToolsAndUncheckingAutomaticDisablesDelta) {
  InstallCalibrationFrom(DaysAgo(10));
  MakeApp();
  StartUnit();
  // Automatic video starts checked, so the delta is enabled until the box is unchecked.
  SetConfigByte(L"AutomaticVideoSetupAvailable", 1);
  const Seen seen = Show([this](ui::TemplateDialog& dialog) {
    EXPECT_TRUE(dialog.IsItemEnabled(Dlg::kDelta));
    uitest::Click(dialog, Dlg::kAutomaticVideo);
    EXPECT_FALSE(dialog.IsItemEnabled(Dlg::kDelta));
    // F12 pressed on the delta reveals Production even while that field is disabled.
    uitest::PressKey(dialog.GetItem(Dlg::kDelta), Qt::Key_F12);
    EXPECT_TRUE(dialog.IsItemShown(Dlg::kProduction));
    // "Production" runs the factory tools window modally over this one,
    // working through the driver's unit connection.
    uitest::ModalScript factoryTools({[&](ui::TemplateDialog& tools) {
      EXPECT_EQ(tools.GetTemplateId(), QV_ProdDialog::kTemplateId);
      EXPECT_NE(dynamic_cast<QV_ProdDialog*>(&tools), nullptr);
      EXPECT_EQ(tools.GetParentWindow(), dialog.GetWindow());
      uitest::Screenshot(tools, "factory_tools_from_properties");
      uitest::Click(tools, QV_ProdDialog::kContinuousVideo);
      // Request code 130 is the one expected when the camera video starts; code 131 below is
      // expected when the factory tools close.
      EXPECT_EQ(RequestsWithCode(130).size(), 1u) << "the camera video started on the unit";
      uitest::Click(tools, platform::IDOK);  // "Fermer"
    }});
    uitest::Click(dialog, Dlg::kProduction);
    EXPECT_EQ(factoryTools.Answered(), 1u);
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_EQ(RequestsWithCode(131).size(), 1u) << "closing the factory tools stops the camera video";
    EXPECT_TRUE(dialog.GetWindow()->isVisible()) << "the properties window stays open";
    dialog.EndDialog(platform::IDCANCEL);
  });
  // Seen was read as the window opened, before the delta was disabled.
  EXPECT_TRUE(seen.deltaEnabled);

  // With the Production setting on, the button is shown without F12.
  SetConfigByte(L"Production", 1);
  EXPECT_TRUE(Show().productionShown);
}

// The properties window ended every way (Escape, its close box, the host's
// delete, the core's end, the application's loop quitting) at every call
// point of a session, found by the loop: the unit waits and the other
// pumps, the factory tools window and the boxes. The session: F12 reveals
// "Production", the automatic set-up unchecked and checked again, a delta
// that is no number refused, a good one, the factory tools window with the
// camera video started and "Fermer", OK. Both modal loops return, nothing
// freed is touched (the tests run under ASan), and the camera video is not
// left running.
class PropertiesWindowLoop : public PropertiesWindowTest, public ::testing::WithParamInterface<uitest::LoopSlice> {
 protected:
  // A still smaller time scale, since the loop runs the session many times.
  PropertiesWindowLoop() : PropertiesWindowTest(0.02) {}
};

TEST_P(PropertiesWindowLoop, EveryCallPointOfASession) {
  InstallCalibrationFrom(DaysAgo(10));
  StartUnit();
  SetConfigByte(L"AutomaticVideoSetupAvailable", 1);
  // Each session finds its window by template id and acts on it step by step.
  uitest::ModalSession properties(QString::number(Dlg::kTemplateId));
  // Wraps an action so it runs in the properties window of the session.
  const auto in = [&](std::function<void(ui::TemplateDialog&)> act) {
    return drivertest::InDialogOf(properties, std::move(act));
  };
  // The steps run in this order; "Production" opens the factory tools, whose session below answers
  // that window.
  properties.SetSteps({
      {"F12", in([](ui::TemplateDialog& d) { uitest::PressKey(d.GetItem(Dlg::kDelta), Qt::Key_F12); })},
      {"automatic set-up off", drivertest::ClickIn(properties, Dlg::kAutomaticVideo)},
      {"automatic set-up on", drivertest::ClickIn(properties, Dlg::kAutomaticVideo)},
      {"a delta that is no number",
       in([](ui::TemplateDialog& d) { uitest::Type(d, Dlg::kDelta, QStringLiteral("abc")); })},
      {"OK refused", drivertest::ClickIn(properties, platform::IDOK)},
      {"a good delta", in([](ui::TemplateDialog& d) { uitest::Type(d, Dlg::kDelta, QStringLiteral("2.5")); })},
      {"Production", drivertest::ClickIn(properties, Dlg::kProduction)},
      {"OK", drivertest::ClickIn(properties, platform::IDOK)},
  });
  uitest::ModalSession tools(QString::number(QV_ProdDialog::kTemplateId));
  tools.SetSteps({
      {"camera video", drivertest::ClickIn(tools, QV_ProdDialog::kContinuousVideo)},
      {"Fermer", drivertest::ClickIn(tools, platform::IDOK)},
  });
  uitest::WindowLoop loop{"scanner properties", QString::number(Dlg::kTemplateId), {
      {"open", [&] { m_app->PropertiesWindow(m_host.get()); }},
  }};
  // Both sessions answer the windows the loop meets, whichever of the two is open.
  loop.answer = uitest::ModalSessionsAnswer(loop, {&properties, &tools});
  loop.pumpSites = true;
  loop.pointsMayShift = true;  // the simulated unit answers from its own thread
  // Before each run, the sensor is started again if an earlier run ended it, the boxes are reached
  // by the loop, and the request count is noted so that only this run's requests are counted.
  loop.start = [&] {
    ASSERT_NO_FATAL_FAILURE(StartSensorAgainIfEnded());
    uitest::ReachBoxesOf(m_boxes);
    m_requestMark = m_sim.Requests().Size();
  };
  loop.endCore = [&] { drivertest::EndCore(*m_app); };
  loop.restartCore = [&] { drivertest::RestartCore(*m_app, m_host.get()); };
  // No ending way means the session ran to its end, so every step of both sessions must have
  // acted. An ending that stops the core skips the stream check; otherwise the camera video must
  // stop while events are pumped.
  loop.check = [&](std::optional<uitest::WindowEnd> way) {
    m_boxes.WhileShown(nullptr);
    if (!way) {
      properties.ExpectEveryStepActed(loop.name);
      tools.ExpectEveryStepActed(loop.name);
    }
    if (way && uitest::EndsTheCore(*way)) return;
    EXPECT_TRUE(PumpUntil([&] { return StreamStopped(); }))
        << "the camera video is not left running";
  };
  uitest::RunCallPointLoop(loop, GetParam());
  // Ends the sensor this loop left running.
  m_app->EndSensor();
}

// One test per slice of the call points, across the ways of ending the window.
INSTANTIATE_TEST_SUITE_P(Slices, PropertiesWindowLoop,
                         ::testing::ValuesIn(uitest::LoopSlices(uitest::SessionWays(true, true))),
                         uitest::LoopSliceTestName);
}  // namespace
