// The six option dialogs driven through their controls in their modal
// loops: what they load, what OK stores and what they ask of the core's
// calls (given here as recording services). Each saves a screenshot. The
// options survive their window going while a handler of theirs waits.
#include "CDialogDrawingParameters.h"
#include "CDialogOptions.h"
#include "CDialogPreset.h"
#include "CDialogSelectCalibration.h"
#include "CDialogSelectHardwareFilter.h"
#include "CDialogSelectMachine.h"
#include "CQV_AxisMachine.h"
#include "CQVVM.h"
#include "MessageBox.h"
#include "NamedSettings.h"
#include "PrivateTempFolder.h"
#include "RegistrySettings.h"
#include "Text.h"
#include "WindowEnds.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPointer>
#include <QTest>

#include <array>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using platform::IDCANCEL;
using platform::IDOK;
using D = CDialogDrawingParameters;

// Runs the user's actions from the event loop: a dialog they open runs its
// loop inside them, and the script's timer, free again, answers it.
void Later(std::function<void()> actions) { QTimer::singleShot(0, std::move(actions)); }

// An arm description, as a machine file of the arm kind is written.
class ArmDescription : public CQVVM {
 public:
  // Writing through SerializeArmDescription makes SaveToFile produce a machine file of the arm
  // kind, which the machine selection below lists but must not offer a preset for.
  void Serialize(platform::Archive& archive) override { SerializeArmDescription(archive); }
};

// Each test gets a private temporary folder as its registry directory and a hardware folder inside
// it, and the folder's files are what the calibration and machine selections list.
class OptionDialogs : public ::testing::Test {
 protected:
  // The order matters: the environment variable is set (overwriting any value) before the first
  // setting is written, so HardWarePath and everything the dialogs store land in this test's
  // folder.
  void SetUp() override {
    uitest::EnsureApplication();
    ::setenv("XELTO_REGISTRY_DIR", m_settings.Path().c_str(), 1);
    m_hardware = m_settings.File("hardware");
    std::filesystem::create_directories(std::filesystem::path(m_hardware) / "Calibration");
    SetConfigString(L"HardWarePath", platform::Utf8ToWide(m_hardware));
  }
  // Only the variable is undone here; the folder itself belongs to m_settings.
  void TearDown() override { ::unsetenv("XELTO_REGISTRY_DIR"); }

  // Writes the given bytes, by default a single character, in binary to a path under the hardware
  // folder, replacing any file already there.
  void Touch(const std::string& relative, const std::string& bytes = "x") const {
    std::ofstream(std::filesystem::path(m_hardware) / relative, std::ios::binary) << bytes;
  }
  // EXPECT rather than ASSERT, so a missing screenshot is reported while the script still goes on
  // to close the dialog and end its loop.
  static void SaveShot(const ui::TemplateDialog& dialog, const char* name) {
    EXPECT_TRUE(std::filesystem::exists(uitest::Screenshot(dialog, name)));
  }

  // Declared before m_hardware and used by SetUp to derive it, so it must stay first.
  platform::PrivateTempFolder m_settings{"xelto-options"};
  std::string m_hardware;
  // Records the boxes raised in each test; tests that make a local responder, as the preset and
  // window-end tests do, read that one instead.
  platform::ScriptedMessageBoxResponder m_boxes;
};

// A fresh dialog per case shows the loaded values, and OK stores the typed ones bounded: maximum
// points 1000..65535, points 1..100, stripes at most 100.
TEST_F(OptionDialogs, DrawingParametersLoadTheirValuesAndOkBoundsThem) {
  // A null typedMax means no typing at all; otherwise all three texts are typed.
  struct Case {
    std::uint32_t maxPoint, nbPoint, nbStripe;        // in the settings
    const char* typedMax, *typedPoints, *typedStripes;  // typed before OK
    std::uint32_t storedMax, storedPoint, storedStripe;
  };
  // Traces: "0","0","500" become 1000, 1, 100; "70000","100","1" become 65535, 100, 1; texts too
  // large for 64 or 32 bits go to the upper bounds 65535 and 100 rather than wrapping.
  const Case cases[] = {
      {50000, 10, 2, nullptr, nullptr, nullptr, 50000, 10, 2},  // OK as loaded keeps every value
      {50000, 10, 2, "0", "0", "500", 1000, 1, 100},
      {1000, 5, 5, "70000", "100", "1", 65535, 100, 1},
      {1000, 5, 5, "99999999999999999999999", "1000000000000", "7", 65535, 100, 7},
  };
  for (const Case& c : cases) {
    CDialogDrawingParameters dialog;
    dialog.m_nMaxPoint = c.maxPoint;
    dialog.m_nNbPoint = c.nbPoint;
    dialog.m_nNbStripe = c.nbStripe;
    std::vector<std::wstring> shown;
    // The texts are read before any typing, so shown holds what the dialog loaded, compared with
    // FormatIntW of the settings.
    uitest::ModalScript script({[&](ui::TemplateDialog& d) {
      for (int id : {D::kMaxPointEdit, D::kNbPointEdit, D::kNbStripeEdit}) shown.push_back(d.GetItemText(id));
      if (c.typedMax != nullptr) {
        uitest::Type(d, D::kMaxPointEdit, QString::fromUtf8(c.typedMax));
        uitest::Type(d, D::kNbPointEdit, QString::fromUtf8(c.typedPoints));
        uitest::Type(d, D::kNbStripeEdit, QString::fromUtf8(c.typedStripes));
      }
      uitest::Click(d, IDOK);
    }});
    // ASSERT stops the case if the loop ended otherwise, before stale members are compared.
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, (std::vector<std::wstring>{platform::FormatIntW(c.maxPoint), platform::FormatIntW(c.nbPoint),
                                                platform::FormatIntW(c.nbStripe)}));
    // The loaded maximum is streamed to say which case failed.
    EXPECT_EQ(dialog.m_nMaxPoint, c.storedMax) << c.maxPoint;
    EXPECT_EQ(dialog.m_nNbPoint, c.storedPoint);
    EXPECT_EQ(dialog.m_nNbStripe, c.storedStripe);
  }
}

// The chooser is handed the current colour and answers with an optional; an empty answer leaves
// the colour as it is.
TEST_F(OptionDialogs, TheBackgroundColourComesFromTheChooserAndACancelKeepsIt) {
  CDialogDrawingParameters dialog;
  dialog.m_crBackground = 0x00102030;
  std::vector<std::uint32_t> offered;
  std::optional<std::uint32_t> answer = 0x00A0B0C0;
  // The first click is offered 0x00102030 and gets 0x00A0B0C0; the second is offered 0x00A0B0C0,
  // which shows the first choice was stored at once, and answers nothing.
  dialog.SetColorChooser([&](std::uint32_t current, QWidget*) {
    offered.push_back(current);
    return answer;
  });
  uitest::ModalScript script({[&](ui::TemplateDialog& d) {
    uitest::Click(d, D::kBackgroundButton);
    // Cleared between the clicks so the second one acts as a cancelled chooser.
    answer.reset();
    uitest::Click(d, D::kBackgroundButton);
    SaveShot(d, "drawing_parameters");
    uitest::Click(d, IDOK);
  }});
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(offered, (std::vector<std::uint32_t>{0x00102030, 0x00A0B0C0}));
  EXPECT_EQ(dialog.m_crBackground, 0x00A0B0C0u);
}

// A text the counters cannot take (no number, not finite, or not finite in
// single precision) is refused: a box names it, the dialog stays and keeps
// its values; a good value then ends it.
TEST_F(OptionDialogs, PresetRefusesValuesTheCountersCannotTake) {
  struct Value {
    double value;
    bool accepted;
  };
  // The largest finite float, so -largest is the lowest value a counter can take.
  const double largest = std::numeric_limits<float>::max();
  // 1e-50 is accepted although it is below float precision, while 1e39 and -1e308 lie outside the
  // float range and are refused like infinity and NaN.
  for (const Value& v : {Value{0.0, true}, Value{-largest, true}, Value{1e-50, true}, Value{1e39, false},
                         Value{-1e308, false}, Value{std::numeric_limits<double>::infinity(), false},
                         Value{std::numeric_limits<double>::quiet_NaN(), false}})
    EXPECT_EQ(CDialogPreset::IsPresetValue(v.value), v.accepted) << v.value;

  // "4e38" is just above the float maximum, "12,5" uses a comma, and the empty text holds nothing;
  // every one must be refused with a box.
  for (const char* text : {"1e308", "nan", "-inf", "4e38", "abc", "12,5", ""}) {
    CDialogPreset dialog;
    // Axes 0 and 1 are present, so both edits that are typed into take part in OK.
    dialog.m_bAxis = {1, 1, 0, 0, 0, 0};
    dialog.m_dValue = {1.5, -2.0, 0.0, 0.0, 0.0, 0.0};
    // A local responder, so each text's box is counted on its own.
    platform::ScriptedMessageBoxResponder boxes;
    bool stayed = false;
    std::array<double, CDialogPreset::kAxisCount> kept{};
    uitest::ModalScript script({[&](ui::TemplateDialog& d) {
      // Axis 1 is typed first, so kept[1] staying -2.0 shows the refused OK stored no edit at all,
      // not only the bad one.
      uitest::Type(d, CDialogPreset::kValueEdits[1], QStringLiteral("7"));
      uitest::Type(d, CDialogPreset::kValueEdits[0], QString::fromUtf8(text));
      QTest::mouseClick(uitest::Control(d, IDOK), Qt::LeftButton);
      // Read after the click returns, once the box has been answered: a refused OK leaves the
      // window shown.
      stayed = d.GetWindow()->isVisible();
      kept = dialog.m_dValue;
      // The second OK with a good axis 0 ends the loop and stores both edits, 2.25 and the 7 typed
      // earlier.
      uitest::Type(d, CDialogPreset::kValueEdits[0], QStringLiteral("2.25"));
      QTest::mouseClick(uitest::Control(d, IDOK), Qt::LeftButton);
    }});
    ASSERT_EQ(dialog.DoModal(), IDOK) << text;
    EXPECT_TRUE(stayed) << text;
    EXPECT_EQ(kept[0], 1.5) << text << ": nothing stored by the refused OK";
    EXPECT_EQ(kept[1], -2.0) << text;
    ASSERT_EQ(boxes.Shown().size(), 1u) << text;
    // The box quotes the text as typed followed by " is not a valid number"; for the empty text
    // that leaves the message starting with the space.
    EXPECT_EQ(boxes.Shown()[0].text, platform::Utf8ToWide(text) + L" is not a valid number");
    EXPECT_EQ(dialog.m_dValue[0], 2.25) << text;
    EXPECT_EQ(dialog.m_dValue[1], 7.0) << text;
  }
}

TEST_F(OptionDialogs, PresetShowsTheMachinesAxesAndStoresSinglePrecisionValues) {
  CDialogPreset dialog;
  // Axes 0, 1 and 3 present; 2, 4 and 5 absent.
  dialog.m_bAxis = {1, 1, 0, 1, 0, 0};
  dialog.m_dValue = {1.5, -2.0, 9.0, 45.0, 7.0, 8.0};
  std::vector<std::wstring> texts;
  std::vector<bool> shown;
  uitest::ModalScript script({[&](ui::TemplateDialog& d) {
    for (int i = 0; i < CDialogPreset::kAxisCount; ++i) {
      texts.push_back(d.GetItemText(CDialogPreset::kValueEdits[i]));
      // An axis counts as shown only when both its edit and its label are.
      shown.push_back(d.IsItemShown(CDialogPreset::kValueEdits[i]) && d.IsItemShown(CDialogPreset::kLabels[i]));
    }
    // 1.23456789 has no exact float, so the stored value equals the float rounding and differs
    // from the double literal.
    uitest::Type(d, CDialogPreset::kValueEdits[0], QStringLiteral("1.23456789"));
    uitest::Type(d, CDialogPreset::kValueEdits[1], QStringLiteral("-2.5"));
    SaveShot(d, "preset");
    uitest::Click(d, IDOK);
  }});
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(shown, (std::vector<bool>{true, true, false, true, false, false}));
  // Values are shown with four decimals.
  EXPECT_EQ(texts[0], L"1.5000");
  EXPECT_EQ(texts[1], L"-2.0000");
  EXPECT_EQ(texts[3], L"45.0000");
  EXPECT_EQ(texts[2], L"") << "an absent axis is not filled";
  EXPECT_EQ(dialog.m_dValue[0], static_cast<double>(1.23456789f));
  EXPECT_NE(dialog.m_dValue[0], 1.23456789);
  EXPECT_EQ(dialog.m_dValue[1], -2.5);
  EXPECT_EQ(dialog.m_dValue[3], 45.0);
  // OK stores only the present axes; absent ones keep the values they had.
  EXPECT_EQ(dialog.m_dValue[2], 9.0) << "absent axes keep their values";
}

TEST_F(OptionDialogs, HardwareFilterChecksItsRadioAndOkGivesTheCheckedOne) {
  struct Case {
    std::uint8_t in;
    int checkedIndex;  // expected checked radio
    int clickIndex;    // radio clicked before OK, -1 none
    std::uint8_t out;
  };
  // Values 0..4 check radios 0..4 and come back unchanged; any other, like 7, checks radio 3, and
  // a click before OK decides the output instead.
  const Case cases[] = {
      {0, 0, -1, 0}, {1, 1, -1, 1}, {2, 2, -1, 2}, {3, 3, -1, 3}, {4, 4, -1, 4},
      {7, 3, -1, 3},  // any other value: Medium 2
      {7, 3, 4, 4},   {0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    CDialogSelectHardwareFilter dialog;
    dialog.m_nFilterIn = c.in;
    std::vector<bool> checked;
    uitest::ModalScript script({[&](ui::TemplateDialog& d) {
      // The five radios are read before any click, so checked holds the state from m_nFilterIn.
      for (int id : CDialogSelectHardwareFilter::kFilterRadios) checked.push_back(d.IsItemChecked(id));
      if (c.clickIndex >= 0) uitest::Click(d, CDialogSelectHardwareFilter::kFilterRadios[c.clickIndex]);
      // The screenshot is only taken for the out-of-range value with no click.
      if (c.in == 7 && c.clickIndex < 0) SaveShot(d, "hardware_filter");
      uitest::Click(d, IDOK);
    }});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Exactly one radio is expected checked.
    std::vector<bool> expected(5, false);
    expected[c.checkedIndex] = true;
    EXPECT_EQ(checked, expected) << int{c.in};
    EXPECT_EQ(dialog.m_nFilterOut, c.out) << int{c.in};
  }
}

TEST_F(OptionDialogs, CalibrationSelectionListsTheCalFilesAndOkStoresTheChoice) {
  // The two .cal names differ in case and both are listed, A.CAL before b.cal, while the .txt file
  // is left out.
  Touch("Calibration/b.cal");
  Touch("Calibration/A.CAL");
  Touch("Calibration/notes.txt");
  // The current calibration decides the selected entry when the dialog opens.
  SetCurrentMire(L"b.cal");
  CDialogSelectCalibration dialog;
  std::vector<std::wstring> listed;
  std::wstring selected;
  {
  // Inside braces, so this script is gone before the cancelled dialog's script is made.
  uitest::ModalScript script({[&](ui::TemplateDialog& d) {
    for (int i = 0; i < d.ListCount(CDialogSelectCalibration::kCalibrationList); ++i)
      listed.push_back(d.ListText(CDialogSelectCalibration::kCalibrationList, i));
    selected = d.ListText(CDialogSelectCalibration::kCalibrationList,
                          d.ListSelection(CDialogSelectCalibration::kCalibrationList));
    SaveShot(d, "select_calibration");
    // Entry 0 is A.CAL; OK stores it as the current calibration.
    uitest::ClickListEntry(d, CDialogSelectCalibration::kCalibrationList, 0);
    uitest::Click(d, IDOK);
  }});
  ASSERT_EQ(dialog.DoModal(), IDOK);
  }
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"A.CAL", L"b.cal"}));
  EXPECT_EQ(selected, L"b.cal");
  EXPECT_EQ(GetCurrentMire(), L"A.CAL");

  // Selecting entry 1 and then cancelling must leave A.CAL current.
  CDialogSelectCalibration cancelled;
  uitest::ModalScript cancel({[](ui::TemplateDialog& d) {
    uitest::ClickListEntry(d, CDialogSelectCalibration::kCalibrationList, 1);
    uitest::Click(d, IDCANCEL);
  }});
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(GetCurrentMire(), L"A.CAL") << "Cancel stores nothing";
}

class MachineSelection : public OptionDialogs {
 protected:
  void SetUp() override {
    OptionDialogs::SetUp();
    // The machine has axes 0, 2 and 5.
    m_services.machineAxes = [] { return std::array<bool, 6>{true, false, true, false, false, true}; };
    // The code 35 appears in every error box the dialogs raise.
    m_services.lastErrorCode = [] { return 35; };
    // Fills 10, 20, ..., 60 even when reporting failure, and returns m_readResult, which tests set
    // before opening the preset.
    m_services.getPresetAxis = [this](double* values) {
      ++m_reads;
      for (int i = 0; i < 6; ++i) values[i] = 10.0 * (i + 1);
      return m_readResult;
    };
    // Records the six values sent and always succeeds; an empty m_preset means nothing was sent.
    m_services.setPresetAxis = [this](const double* values) {
      m_preset.assign(values, values + 6);
      return true;
    };
  }

  CoreOptionServices m_services;
  bool m_readResult = true;
  int m_reads = 0;
  std::vector<double> m_preset;
};

TEST_F(MachineSelection, PresetIsOfferedForAxisMachinesOnly) {
  // mill.par is an axis machine, arm.par an arm description, and broken.par a single byte.
  ASSERT_TRUE(CQV_AxisMachine().Save(L"mill.par"));
  ASSERT_TRUE(ArmDescription().SaveToFile(L"arm.par"));
  Touch("broken.par", "\x0c");
  // mill.par is current, so it is selected on opening and the preset starts enabled.
  SetCurrentMachine(L"mill.par");
  CDialogSelectMachine dialog(m_services);
  std::vector<std::wstring> listed;
  std::vector<bool> presetEnabled;
  uitest::ModalScript script({[&](ui::TemplateDialog& d) {
    const int list = CDialogSelectMachine::kMachineList;
    for (int i = 0; i < d.ListCount(list); ++i) listed.push_back(d.ListText(list, i));
    EXPECT_TRUE(d.IsItemShown(CDialogSelectMachine::kPresetButton));
    presetEnabled.push_back(d.IsItemEnabled(CDialogSelectMachine::kPresetButton));  // mill.par, the current one
    SaveShot(d, "select_machine");
    // Clicking arm.par, then broken.par, must disable the preset each time.
    for (int i = 0; i < 2; ++i) {
      uitest::ClickListEntry(d, list, i);
      presetEnabled.push_back(d.IsItemEnabled(CDialogSelectMachine::kPresetButton));
    }
    // Cancel leaves mill.par current.
    uitest::Click(d, IDCANCEL);
  }});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"arm.par", L"broken.par", L"mill.par"}));
  EXPECT_EQ(presetEnabled, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(GetCurrentMachine(), L"mill.par");
}

TEST_F(MachineSelection, PresetSendsTheTypedValuesAndADoubleClickStoresTheMachine) {
  ASSERT_TRUE(CQV_AxisMachine().Save(L"mill.par"));
  // The list is sorted, so entry 0 is lathe.par.
  ASSERT_TRUE(CQV_AxisMachine().Save(L"lathe.par"));
  CDialogSelectMachine dialog(m_services);
  std::vector<bool> presetAxes;
  std::wstring zText;
  // Steps answer the dialogs in opening order: the selection first, then the preset it opens.
  uitest::ModalScript script({
      [&](ui::TemplateDialog& d) {
        // The preset dialog runs inside the click; the next step answers it.
        Later([&d] {
          // The preset's loop runs inside this click and the second step ends it; the double click
          // on lathe.par then ends the selection with OK.
          uitest::Click(d, CDialogSelectMachine::kPresetButton);
          uitest::DoubleClickListEntry(d, CDialogSelectMachine::kMachineList, 0);
        });
      },
      [&](ui::TemplateDialog& preset) {
        for (int id : CDialogPreset::kValueEdits) presetAxes.push_back(preset.IsItemShown(id));
        // The read service gave axis 2 the value 30, shown with four decimals.
        zText = preset.GetItemText(CDialogPreset::kValueEdits[2]);
        uitest::Type(preset, CDialogPreset::kValueEdits[0], QStringLiteral("-4.5"));
        // OK sends all six values: the typed -4.5 for axis 0 and the read values for the others,
        // the hidden axes 1, 3 and 4 included.
        uitest::Click(preset, IDOK);
      }});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(presetAxes, (std::vector<bool>{true, false, true, false, false, true}));
  EXPECT_EQ(zText, L"30.0000");
  EXPECT_EQ(m_preset, (std::vector<double>{-4.5, 20, 30, 40, 50, 60}));
  EXPECT_EQ(GetCurrentMachine(), L"lathe.par");
  EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(MachineSelection, UnreadableCountersAreReportedAndThePresetStillOpens) {
  ASSERT_TRUE(CQV_AxisMachine().Save(L"mill.par"));
  // The read service now reports failure.
  m_readResult = false;
  CDialogSelectMachine dialog(m_services);
  uitest::ModalScript script({[&](ui::TemplateDialog& d) {
                                Later([&d] {
                                  // The click raises the box, recorded and answered by m_boxes,
                                  // after which the preset opens anyway and the second step
                                  // cancels it.
                                  uitest::Click(d, CDialogSelectMachine::kPresetButton);
                                  uitest::Click(d, IDCANCEL);
                                });
                              },
                              [&](ui::TemplateDialog& preset) { uitest::Click(preset, IDCANCEL); }});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_EQ(m_boxes.Shown().size(), 1u);
  EXPECT_EQ(m_boxes.Shown()[0].text, L"Error : unable to run get the axis values.\nError code : 35");
  // Cancelling the preset means setPresetAxis is never called.
  EXPECT_TRUE(m_preset.empty()) << "a cancelled preset sends nothing";
}

TEST_F(MachineSelection, OptionsOpenTheOtherDialogsAndReportAFailedDrawingWindow) {
  std::vector<std::int32_t> filters;
  // 7 is out of range, so the filter dialog checks radio 3.
  m_services.getHardwareFilter = [] { return std::uint8_t{7}; };
  m_services.setHardwareFilter = [&](std::int32_t filter) {
    filters.push_back(filter);
    return true;
  };
  // The failed call raises a box with the code 35 and opens no dialog, so the steps that follow
  // answer only the filter and calibration dialogs.
  m_services.openDrawingParameters = [] { return false; };
  CDialogOptions dialog(m_services);
  std::vector<bool> filterChecks;
  uitest::ModalScript script({[&](ui::TemplateDialog& d) {
                                SaveShot(d, "options");
                                Later([&d] {
                                  uitest::Click(d, CDialogOptions::kDrawingParametersButton);
                                  // The filter's step picks radio 1, and OK hands exactly that
                                  // value to setHardwareFilter once.
                                  uitest::Click(d, CDialogOptions::kHardwareFilterButton);
                                  // Select sensor opens the calibration selection, checked by its
                                  // template and cancelled.
                                  uitest::Click(d, CDialogOptions::kSelectSensorButton);
                                  uitest::Click(d, IDOK);
                                });
                              },
                              [&](ui::TemplateDialog& filter) {
                                for (int id : CDialogSelectHardwareFilter::kFilterRadios)
                                  filterChecks.push_back(filter.IsItemChecked(id));
                                uitest::Click(filter, CDialogSelectHardwareFilter::kFilterRadios[1]);
                                uitest::Click(filter, IDOK);
                              },
                              [&](ui::TemplateDialog& calibration) {
                                EXPECT_EQ(calibration.GetTemplateId(), CDialogSelectCalibration::kTemplateId);
                                uitest::Click(calibration, IDCANCEL);
                              }});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(m_boxes.Shown().size(), 1u);
  EXPECT_EQ(m_boxes.Shown()[0].text,
            L"Error : unable to open the drawing parameters window.\nError code : 35");
  EXPECT_EQ(filterChecks, (std::vector<bool>{false, false, false, true, false})) << "7: Medium 2";
  EXPECT_EQ(filters, std::vector<std::int32_t>{1});
}

TEST_F(MachineSelection, WithoutMachineFilesTheListIsEmptyAndOkStoresNothing) {
  // old.par is current, but the hardware folder has no machine files.
  SetCurrentMachine(L"old.par");
  CDialogSelectMachine dialog(m_services);
  uitest::ModalScript script({[&](ui::TemplateDialog& d) {
    EXPECT_EQ(d.ListCount(CDialogSelectMachine::kMachineList), 0);
    EXPECT_FALSE(d.IsItemEnabled(CDialogSelectMachine::kPresetButton));
    // OK on an empty list must leave old.par current.
    uitest::Click(d, IDOK);
  }});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(GetCurrentMachine(), L"old.par");
}

// A person closing the options (Escape, the close box) or the host
// destroying their window while a handler of theirs waits in a dialog it
// opened, a box, or the core's drawing-parameters call: the handlers end
// without touching what went, and the options' loop ends with Cancel. (The
// dialogs are modal and belong to the call that opened them: the core's end
// leaves them alive.)
TEST_F(MachineSelection, TheOptionsMayGoWhileTheirHandlersWait) {
  // An axis machine is current, so the selection's preset button is enabled and can be clicked.
  ASSERT_TRUE(CQV_AxisMachine().Save(L"mill.par"));
  SetCurrentMachine(L"mill.par");
  // Where the options' handler is waiting when their window goes.
  enum class Wait { Selection, Preset, UnreadableCountersBox, Calibration, HardwareFilter, Drawing, FailedDrawingBox };
  // Each wait names the options button whose handler ends up waiting there.
  const struct {
    const char* name;
    Wait wait;
    int button;
  } waits[] = {{"the machine selection", Wait::Selection, CDialogOptions::kSelectMachineButton},
               {"the preset of the machine selection", Wait::Preset, CDialogOptions::kSelectMachineButton},
               {"the box of unreadable counters", Wait::UnreadableCountersBox, CDialogOptions::kSelectMachineButton},
               {"the calibration selection", Wait::Calibration, CDialogOptions::kSelectSensorButton},
               {"the hardware filter", Wait::HardwareFilter, CDialogOptions::kHardwareFilterButton},
               {"the drawing parameters", Wait::Drawing, CDialogOptions::kDrawingParametersButton},
               {"the box of a failed drawing window", Wait::FailedDrawingBox,
                CDialogOptions::kDrawingParametersButton}};
  // The three ways of ending the window, crossed with the seven waits, give 21 runs.
  const uitest::WindowEnd ways[] = {uitest::WindowEnd::Escape, uitest::WindowEnd::CloseBox,
                                    uitest::WindowEnd::HostDestroys};
  for (const auto& at : waits) {
    for (uitest::WindowEnd way : ways) {
      SCOPED_TRACE(std::string(at.name) + ", " + uitest::WindowEndName(way));
      // A QPointer becomes null if the widget is destroyed, so EndWindow never sees a dangling
      // window.
      QPointer<QWidget> options;
      int acted = 0;
      // Ends the options window once per run; later calls return at once, and acted must finish at
      // exactly 1.
      const auto act = [&] {
        if (acted > 0) return;
        ++acted;
        uitest::EndWindow(way, options, nullptr);
      };
      // Ends the options from inside the nested dialog, then cancels that dialog if its window
      // still exists so its loop ends.
      const auto actAndClose = [&](ui::TemplateDialog& d) {
        act();
        if (d.IsWindow()) uitest::Click(d, IDCANCEL);
      };
      // For the counters' box the window is ended in the box, so the preset dialog only needs
      // cancelling.
      const auto close = [](ui::TemplateDialog& d) {
        if (d.IsWindow()) uitest::Click(d, IDCANCEL);
      };
      // Clicks preset from the event loop so its box and dialog run inside, then cancels the
      // selection if its window still exists.
      const auto openPreset = [](ui::TemplateDialog& selection) {
        Later([&selection] {
          uitest::Click(selection, CDialogSelectMachine::kPresetButton);
          if (selection.IsWindow()) uitest::Click(selection, IDCANCEL);
        });
      };
      // Only the counters' box case makes the read fail, so no other run raises that box.
      m_readResult = at.wait != Wait::UnreadableCountersBox;
      // In the Drawing case the window ends inside the call, which then succeeds; otherwise the
      // call fails and raises the box in which WhileShown acts.
      m_services.openDrawingParameters = [&] {
        if (at.wait == Wait::Drawing) act();
        return at.wait == Wait::Drawing;
      };
      platform::ScriptedMessageBoxResponder boxes;
      // Any box shown runs act, which covers both box waits.
      boxes.WhileShown([&](const platform::MessageBoxRequest&) { act(); });
      // The first step keeps the options' window for act and clicks the chosen button from the
      // event loop so the handler runs inside the options' loop.
      std::vector<uitest::ModalScript::Step> steps = {[&](ui::TemplateDialog& d) {
        options = d.GetWindow();
        Later([&d, &at] { uitest::Click(d, at.button); });
      }};
      // Adds steps for the nested dialogs in the order they open.
      switch (at.wait) {
        case Wait::Selection:
        case Wait::Calibration:
        case Wait::HardwareFilter: steps.push_back(actAndClose); break;
        case Wait::Preset: steps.insert(steps.end(), {openPreset, actAndClose}); break;
        case Wait::UnreadableCountersBox: steps.insert(steps.end(), {openPreset, close}); break;
        case Wait::Drawing:
        // No dialog opens on the drawing paths: the service or the box does the acting.
        case Wait::FailedDrawingBox: break;
      }
      CDialogOptions dialog(m_services);
      {
        // Scoped so the script ends before the checks.
        uitest::ModalScript script(steps);
        // Every way of ending the window makes the loop return Cancel.
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
      }
      EXPECT_EQ(acted, 1);
      EXPECT_FALSE(dialog.IsWindow());
      // Runs deferred deletions now, so widgets freed with deleteLater go before the next run.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}

}  // namespace
