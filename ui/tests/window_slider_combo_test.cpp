// The window layer's track bars and editable combo boxes (what the program
// sets stays quiet, what the user does reaches OnCommand), and the key
// presses a dialog sees before its controls.
#include "KeyCodes.h"
#include "TemplateDialog.h"
#include "TestOutput.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSlider>

#include <vector>

namespace {

using ui::ControlKind;

constexpr unsigned kTemplateId = 9110;
constexpr int kSlider = 200;
constexpr int kCombo = 201;
constexpr int kFlatSlider = 202;

// The combo is sorted and editable. kFlatSlider carries no style flag, which is why it is expected
// to be horizontal.
constexpr ui::ControlTemplate kControls[] = {
    {kSlider, ControlKind::Slider, 0, 7, 7, 20, 80, ui::kVertical},
    {kCombo, ControlKind::ComboBox, 0, 40, 7, 80, 60, ui::kSorted | ui::kEditable},
    {kFlatSlider, ControlKind::Slider, 0, 40, 40, 80, 15},
};
constexpr ui::DialogTemplate kTemplate = {kTemplateId, 0, 130, 95, kControls, ui::kDialogVisible};

struct Command {
  int id;
  unsigned code;
  bool operator==(const Command&) const = default;
};

class Recording : public ui::TemplateDialog {
 public:
  // The template is registered on construction, so it is in place before Create runs.
  Recording() : ui::TemplateDialog(kTemplateId, nullptr) { ui::RegisterDialogTemplate(kTemplate); }
  std::vector<Command> commands;
  std::vector<std::uint32_t> keys;
  // Zero unless a test sets it; only this key makes PreTranslateKeyDown report the key as
  // consumed.
  std::uint32_t consumed = 0;  // the key PreTranslateKeyDown consumes

 protected:
  bool PreTranslateKeyDown(std::uint32_t virtualKey) override {
    // Every key is recorded, whether or not it is consumed.
    keys.push_back(virtualKey);
    return virtualKey == consumed;
  }
  bool OnCommand(int id, unsigned code) override {
    commands.push_back({id, code});
    return true;
  }
};

class SliderAndCombo : public ::testing::Test {
 protected:
  void SetUp() override { uitest::EnsureApplication(); }
  // Destroys widgets deleted later during the test before the next test starts.
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(SliderAndCombo, AVerticalSliderHasItsMinimumAtTheTopAndReportsOnlyTheUsersMoves) {
  Recording dialog;
  ASSERT_TRUE(dialog.Create());
  auto* slider = dialog.Item<QSlider>(kSlider);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->orientation(), Qt::Vertical);
  EXPECT_EQ(dialog.Item<QSlider>(kFlatSlider)->orientation(), Qt::Horizontal);

  // Range and position set by the program must not reach OnCommand (checked at the end of this
  // step).
  dialog.SetSliderRange(kSlider, 0, 253, 10);
  dialog.SetSliderPosition(kSlider, 240);
  EXPECT_EQ(slider->maximum(), 253);
  EXPECT_EQ(slider->tickInterval(), 10);
  EXPECT_EQ(dialog.GetSliderPosition(kSlider), 240);
  EXPECT_TRUE(dialog.commands.empty());

  // A move by the user reports exactly one kPositionChange.
  uitest::MoveSlider(dialog, kSlider, 12);
  EXPECT_EQ(dialog.GetSliderPosition(kSlider), 12);
  ASSERT_EQ(dialog.commands.size(), 1u);
  EXPECT_EQ(dialog.commands[0], (Command{kSlider, ui::kPositionChange}));
  // A position beyond the range stops at its end.
  uitest::MoveSlider(dialog, kSlider, 400);
  EXPECT_EQ(dialog.GetSliderPosition(kSlider), 253);
}

TEST_F(SliderAndCombo, AVerticalSliderShowsPositionZeroAtTheTopAndItsKeysMoveTheThumbAsDrawn) {
  Recording dialog;
  ASSERT_TRUE(dialog.Create());
  auto* slider = dialog.Item<QSlider>(kSlider);
  ASSERT_NE(slider, nullptr);
  dialog.SetSliderRange(kSlider, 0, 253, 10);
  dialog.SetSliderPosition(kSlider, 0);
  // The thumb measure is below 0.25 at position 0 and above 0.75 at 253.
  EXPECT_LT(uitest::SliderThumbHeight(*slider), 0.25);
  uitest::SavePicture(slider->grab().toImage(), "vertical_slider_position_0");
  dialog.SetSliderPosition(kSlider, 253);
  EXPECT_GT(uitest::SliderThumbHeight(*slider), 0.75);
  uitest::SavePicture(slider->grab().toImage(), "vertical_slider_position_253");
  // The keys move the thumb the way they point: Page Up (a page of 10)
  // towards position 0, Home to the bottom end, End to the top end.
  struct Case {
    Qt::Key key;
    int from;
    int to;
  };
  // Each key starts from position 100 with a page of 10: Page Up gives 90, Page Down 110, Home 253
  // and End 0.
  const Case cases[] = {
      {Qt::Key_PageUp, 100, 90}, {Qt::Key_PageDown, 100, 110}, {Qt::Key_Home, 100, 253}, {Qt::Key_End, 100, 0},
  };
  for (const Case& c : cases) {
    dialog.SetSliderPosition(kSlider, c.from);
    const double before = uitest::SliderThumbHeight(*slider);
    uitest::PressKey(slider, c.key);
    EXPECT_EQ(dialog.GetSliderPosition(kSlider), c.to) << c.key;
    // The thumb measure drops exactly when the position drops, so each key moves the thumb the way
    // the control draws it.
    EXPECT_EQ(uitest::SliderThumbHeight(*slider) < before, c.to < c.from) << c.key;
  }
}

TEST_F(SliderAndCombo, AnEditableComboShowsAnyTextAndReportsTypingAndChoices) {
  Recording dialog;
  ASSERT_TRUE(dialog.Create());
  // Added out of order; the sorted list reads "<Custom>", "<Default>", "Brass", "zinc".
  for (const wchar_t* name : {L"<Default>", L"zinc", L"Brass", L"<Custom>"}) dialog.ListAdd(kCombo, name);
  ASSERT_EQ(dialog.ListCount(kCombo), 4);
  EXPECT_EQ(dialog.ListText(kCombo, 0), L"<Custom>");
  EXPECT_EQ(dialog.ListText(kCombo, 3), L"zinc");

  // Being editable, the combo keeps text that matches no entry.
  dialog.SetItemText(kCombo, L"not listed");
  EXPECT_EQ(dialog.GetItemText(kCombo), L"not listed");
  // "brass" selects entry 2, "Brass", so matching ignores case.
  dialog.SetItemText(kCombo, L"brass");
  EXPECT_EQ(dialog.ListSelection(kCombo), 2);
  EXPECT_TRUE(dialog.commands.empty());

  // Two typed characters give two kEditChange commands.
  uitest::Type(dialog, kCombo, QStringLiteral("Al"));
  EXPECT_EQ(dialog.GetItemText(kCombo), L"Al");
  const std::vector<Command> typed = {{kCombo, ui::kEditChange}, {kCombo, ui::kEditChange}};
  EXPECT_EQ(dialog.commands, typed);
  EXPECT_EQ(dialog.ListCount(kCombo), 4) << "typing adds no entry";

  // Entry 1 is "<Default>". After it goes, only 3 entries remain, so deleting index 3 fails.
  // Deletions report no command.
  EXPECT_TRUE(dialog.ListDelete(kCombo, 1));
  EXPECT_FALSE(dialog.ListDelete(kCombo, 3));
  EXPECT_EQ(dialog.ListCount(kCombo), 3);
  EXPECT_EQ(dialog.ListText(kCombo, 1), L"Brass");
  EXPECT_EQ(dialog.commands.size(), 2u);
}

TEST_F(SliderAndCombo, KeysPressedInAControlReachTheDialogFirstOnce) {
  Recording dialog;
  dialog.consumed = ui::VK_F12;
  ASSERT_TRUE(dialog.Create());
  uitest::Type(dialog, kCombo, QStringLiteral("ab"));
  QWidget* edit = dialog.Item<QComboBox>(kCombo)->lineEdit();
  uitest::PressKey(edit, Qt::Key_F5);
  uitest::PressKey(edit, Qt::Key_F12);
  uitest::PressKey(dialog.GetWindow(), Qt::Key_F1);
  // Typed letters arrive as 'A' and 'B', F5 as VK_F1 + 4, and the consumed F12 is still recorded.
  // F1, pressed on the dialog's own window, is recorded once as well.
  const std::vector<std::uint32_t> expected = {'A', 'B', ui::VK_F1 + 4, ui::VK_F12, ui::VK_F1};
  EXPECT_EQ(dialog.keys, expected);
  // Neither F5 nor the consumed F12 changes the combo's text.
  EXPECT_EQ(dialog.GetItemText(kCombo), L"ab");

  // Keys of other windows are not the dialog's.
  QWidget other;
  // A key pressed in a window outside the dialog must add nothing to its record.
  uitest::PressKey(&other, Qt::Key_F2);
  EXPECT_EQ(dialog.keys.size(), expected.size());
}

}  // namespace
