// The window layer: dialogs built from templates, controls by id, their
// notifications, modal and modeless runs, timers, posted messages and the
// prompt service, driven as a user drives them.
#include "Clock.h"
#include "DialogTemplate.h"
#include "MessageBox.h"
#include "MessagePump.h"
#include "Prompt.h"
#include "StringTable.h"
#include "TemplateDialog.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

#include <memory>
#include <utility>
#include <vector>

namespace {

using platform::IDCANCEL;
using platform::IDOK;
using ui::ControlKind;

// RecordingDialog uses this id by default. The first test checks that the dialog window's object
// name is its decimal form, "9100".
constexpr unsigned kTemplateId = 9100;
// This second template shares kControls but lacks ui::kDialogVisible, so the modeless test can
// check that Create leaves its window hidden.
constexpr unsigned kHiddenTemplateId = 9101;
// These are string-table keys resolved through kTexts. The caption and the label/group text follow
// platform::SetLanguage: the default gives "Test dialog" and LANG_FRENCH gives "Dialogue d'essai".
constexpr unsigned kCaptionId = 91000;
constexpr unsigned kLabelTextId = 91001;

// These are the control ids of kControls; IDOK and IDCANCEL from platform complete the set.
// Controls are found by id, and the first test expects each control's objectName to be the id in
// decimal, so ids must stay unique within the template.
enum : int {
  kLabel = 100,
  kGroup = 101,
  kEdit = 102,
  kDigits = 103,
  kNotes = 104,
  kApply = 105,
  kCheck = 106,
  kRadioA1 = 107,
  kRadioA2 = 108,
  kRadioB1 = 109,
  kRadioB2 = 110,
  kSortedList = 111,
  kPlainList = 112,
  kCombo = 113,
  kProgress = 114,
  kScroll = 115,
  kHiddenEdit = 116,
  kDisabledButton = 117,
  kView = 118,
};

// Each entry holds the id, kind, text-string id (0 for none), x, y, width, height in dialog units,
// and optional style flags. Order matters for radios: ui::kGroup on kRadioA1 and kRadioB1 starts a
// new group, so A1/A2 and B1/B2 are separate exclusive groups. ui::kSorted orders entries without
// regard to case, and the plain list keeps insertion order.
constexpr ui::ControlTemplate kControls[] = {
    {kLabel, ControlKind::Static, kLabelTextId, 7, 7, 60, 9},
    {kGroup, ControlKind::GroupBox, kLabelTextId, 7, 18, 120, 40},
    {kEdit, ControlKind::Edit, 0, 14, 30, 50, 13},
    {kDigits, ControlKind::Edit, 0, 70, 30, 50, 13, ui::kDigitsOnly},
    {kNotes, ControlKind::Edit, 0, 140, 7, 80, 30, ui::kMultiline},
    {kApply, ControlKind::PushButton, 0, 140, 40, 50, 14},
    {kCheck, ControlKind::CheckBox, 0, 7, 62, 60, 10},
    {kRadioA1, ControlKind::RadioButton, 0, 7, 74, 40, 10, ui::kGroup},
    {kRadioA2, ControlKind::RadioButton, 0, 50, 74, 40, 10},
    {kRadioB1, ControlKind::RadioButton, 0, 100, 74, 40, 10, ui::kGroup},
    {kRadioB2, ControlKind::RadioButton, 0, 150, 74, 40, 10},
    {kSortedList, ControlKind::ListBox, 0, 7, 88, 80, 50, ui::kSorted | ui::kNotify},
    {kPlainList, ControlKind::ListBox, 0, 95, 88, 80, 50},
    {kCombo, ControlKind::ComboBox, 0, 180, 88, 60, 50, ui::kSorted},
    {kProgress, ControlKind::ProgressBar, 0, 7, 142, 120, 8},
    {kScroll, ControlKind::ScrollBar, 0, 130, 142, 60, 8, ui::kHidden},
    {kHiddenEdit, ControlKind::Edit, 0, 7, 154, 40, 13, ui::kHidden},
    {kDisabledButton, ControlKind::PushButton, 0, 50, 154, 40, 14, ui::kDisabled},
    {kView, ControlKind::Placeholder, 0, 200, 140, 40, 30},
    {IDOK, ControlKind::PushButton, 0, 130, 170, 50, 14, ui::kDefault},
    {IDCANCEL, ControlKind::PushButton, 0, 190, 170, 50, 14},
};

// The size is 250 x 190 dialog units, which becomes units.X(250) by units.Y(190) pixels for the
// window's font. ui::kDialogVisible is what makes Create show the window.
constexpr ui::DialogTemplate kTemplate = {kTemplateId, kCaptionId, 250, 190, kControls, ui::kDialogVisible};
// Without ui::kDialogVisible, Create builds this dialog hidden, and the test has to show it
// explicitly.
constexpr ui::DialogTemplate kHiddenTemplate = {kHiddenTemplateId, kCaptionId, 100, 60, kControls};

// There is one row per string id. The first text column is the default language and the second is
// the one LANG_FRENCH selects; nullptr marks a missing translation. Id 91002 is a printf-style
// format that Prompt fills: 3 and L"seven" give L"Value 3 of seven".
constexpr platform::StringTranslation kTexts[] = {
    {kCaptionId, L"Test dialog", L"Dialogue d'essai", L"Testdialog", L"テストダイアログ"},
    {kLabelTextId, L"Label", L"Étiquette", L"Beschriftung", L"ラベル"},
    {91002, L"Value %d of %s", nullptr, nullptr, nullptr},
};

// This is one recorded OnCommand call. The defaulted operator== lets whole vectors of them be
// compared in EXPECT_EQ, so the tests check both order and count.
struct Command {
  int id;
  unsigned code;
  bool operator==(const Command&) const = default;
};

// A dialog that records what reaches it.
class RecordingDialog : public ui::TemplateDialog {
 public:
  // Translations and both templates are registered here, before any Create or DoModal on this
  // object looks up a template or string id. That means no test depends on another having run
  // first.
  explicit RecordingDialog(QWidget* parent = nullptr, unsigned templateId = kTemplateId)
      : ui::TemplateDialog(templateId, parent) {
    platform::RegisterTranslations(kTexts);
    ui::RegisterDialogTemplate(kTemplate);
    ui::RegisterDialogTemplate(kHiddenTemplate);
  }

  // Each vector records calls in arrival order, so tests can compare exact sequences, not just
  // membership.
  std::vector<Command> commands;
  std::vector<platform::WParam> timers;
  std::vector<platform::Message> messages;
  int initialisations = 0;
  int destroyed = 0;
  int postNcDestroyed = 0;
  // OnDestroy sets this when GetItem(kEdit) still finds the edit. The modal test expects true here
  // and nullptr afterwards, so controls must outlive OnDestroy and be gone once DoModal returns.
  bool controlsAliveOnDestroy = false;
  // When nonzero, OnInitDialog ends the dialog with this result before any modal loop starts; 0
  // leaves the dialog running.
  int endWhileStarting = 0;  // EndDialog with this result from OnInitDialog

 protected:
  // This runs once per window creation, so two DoModal calls on one object count 2. Returning true
  // continues the start.
  bool OnInitDialog() override {
    ++initialisations;
    if (endWhileStarting != 0) EndDialog(endWhileStarting);
    return true;
  }
  // The command is recorded first and then handed to the base class, so the base class's own
  // handling of the command still runs.
  bool OnCommand(int id, unsigned code) override {
    commands.push_back({id, code});
    return ui::TemplateDialog::OnCommand(id, code);
  }
  // The timer number of each tick is stored, with no base call; the timer test reads the ticks
  // back and counts them.
  void OnTimer(platform::WParam number) override { timers.push_back(number); }
  // Every message reaching OnMessage is kept whole, so the test can read back the id, wParam and
  // lParam it posted; the handler returns 0.
  platform::LParam OnMessage(const platform::Message& message) override {
    messages.push_back(message);
    return 0;
  }
  // The destroyed count lets the tests check that OnDestroy runs exactly once on every closing
  // path.
  void OnDestroy() override {
    ++destroyed;
    controlsAliveOnDestroy = GetItem(kEdit) != nullptr;
  }
  // This counts the final callback after the window goes. Tests expect exactly 1 whether the
  // dialog ended modally, through DestroyWindow, or with its parent.
  void PostNcDestroy() override { ++postNcDestroyed; }
};

// This fixture is shared by all the window-layer tests.
class WindowLayer : public ::testing::Test {
 protected:
  void SetUp() override { uitest::EnsureApplication(); }
  // TearDown restores the default language and a time scale of 1.0, so a test that changes them
  // leaves the next one unaffected. Windows queued for deferred deletion are deleted here too.
  void TearDown() override {
    platform::SetLanguage(platform::LANG_ENGLISH_US);
    platform::SetTimeScale(1.0);
    // Windows let go by their dialogs are deleted before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Runs the event loop (and the posted messages) for a while.
  static void Pump(std::uint32_t milliseconds) {
    // The stop predicate always returns false, so the loop runs for the full time and delivers
    // whatever timers and posted messages fall due.
    platform::MessagePump::Instance().Run(milliseconds, [] { return false; });
  }
};

TEST_F(WindowLayer, ControlsAreBuiltFromTheTemplateWithTheirIdsKindsAndStyles) {
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create());
  QDialog* window = dialog.GetWindow();
  ASSERT_NE(window, nullptr);
  // The object name is the template id in decimal, and the title is the caption string resolved
  // through kTexts.
  EXPECT_EQ(window->objectName(), QStringLiteral("9100"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Test dialog"));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(dialog.initialisations, 1);

  const struct {
    int id;
    const char* className;
  } kinds[] = {
      {kLabel, "QLabel"},           {kGroup, "QGroupBox"},        {kEdit, "QLineEdit"},
      {kNotes, "QPlainTextEdit"},   {kApply, "QPushButton"},      {kCheck, "QCheckBox"},
      {kRadioA1, "QRadioButton"},   {kSortedList, "QListWidget"}, {kCombo, "QComboBox"},
      {kProgress, "QProgressBar"},  {kScroll, "QScrollBar"},      {kView, "QFrame"},
  };
  // Each listed id must map to a live widget of the expected Qt class whose object name is the id
  // in decimal; kView, a Placeholder, becomes a QFrame.
  for (const auto& kind : kinds) {
    QWidget* control = uitest::Control(dialog, kind.id);
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->metaObject()->className(), kind.className) << kind.id;
    EXPECT_EQ(control->objectName(), QString::number(kind.id));
  }

  // Expected pixel sizes go through the same font-based DialogUnits conversion, so the checks hold
  // for any font rather than fixed pixels.
  const ui::DialogUnits units(window->font());
  EXPECT_EQ(window->size(), QSize(units.X(250), units.Y(190)));
  EXPECT_EQ(dialog.GetItem(kEdit)->geometry(), units.Rect(14, 30, 50, 13));
  EXPECT_EQ(dialog.GetItemText(kLabel), L"Label");
  EXPECT_EQ(dialog.Item<QGroupBox>(kGroup)->title(), QStringLiteral("Label"));
  EXPECT_FALSE(dialog.IsItemShown(kScroll));
  EXPECT_FALSE(dialog.IsItemShown(kHiddenEdit));
  EXPECT_TRUE(dialog.IsItemShown(kEdit));
  EXPECT_FALSE(dialog.IsItemEnabled(kDisabledButton));
  EXPECT_TRUE(dialog.Item<QPushButton>(IDOK)->isDefault());
  EXPECT_FALSE(dialog.Item<QPushButton>(IDCANCEL)->isDefault());
  uitest::Screenshot(dialog, "template_dialog");
}

TEST_F(WindowLayer, TemplateTextsFollowTheLanguage) {
  // The language is set before Create because texts are resolved when the controls are built.
  platform::SetLanguage(platform::LANG_FRENCH);
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(dialog.GetWindow()->windowTitle(), QStringLiteral("Dialogue d'essai"));
  EXPECT_EQ(dialog.GetItemText(kLabel), L"Étiquette");
}

TEST_F(WindowLayer, DialogUnitsScaleWithTheFont) {
  QFont small;
  small.setPixelSize(10);
  QFont large;
  large.setPixelSize(20);
  const ui::DialogUnits a(small);
  const ui::DialogUnits b(large);
  EXPECT_GT(b.X(100), a.X(100));
  EXPECT_GT(b.Y(100), a.Y(100));
  // Eight vertical units are one line of the font.
  EXPECT_EQ(a.Y(8), QFontMetrics(small).height());
  // Zero units give zero pixels, so the conversion adds no offset.
  EXPECT_EQ(a.X(0), 0);
}

TEST_F(WindowLayer, TextsChecksStatesAndVisibilityByIdWithoutNotifications) {
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create());
  // Setting the label and button text must not notify; only the two edits show up in commands at
  // the end.
  dialog.SetItemText(kLabel, L"Ready");
  dialog.SetItemText(kApply, L"Apply");
  dialog.SetItemText(kNotes, L"line 1\nline 2");
  EXPECT_EQ(dialog.GetItemText(kLabel), L"Ready");
  EXPECT_EQ(dialog.GetItemText(kApply), L"Apply");
  EXPECT_EQ(dialog.GetItemText(kNotes), L"line 1\nline 2");

  // CheckItem changes the state without recording a kClicked.
  dialog.CheckItem(kCheck, true);
  EXPECT_TRUE(dialog.IsItemChecked(kCheck));
  dialog.CheckItem(kCheck, false);
  EXPECT_FALSE(dialog.IsItemChecked(kCheck));

  dialog.EnableItem(kEdit, false);
  EXPECT_FALSE(dialog.IsItemEnabled(kEdit));
  dialog.ShowItem(kHiddenEdit, true);
  EXPECT_TRUE(dialog.IsItemShown(kHiddenEdit));
  dialog.ShowItem(kEdit, false);
  EXPECT_FALSE(dialog.IsItemShown(kEdit));

  // No control of that id: nothing happens.
  dialog.SetItemText(4242, L"x");
  dialog.CheckItem(4242, true);
  EXPECT_EQ(dialog.GetItemText(4242), L"");
  EXPECT_FALSE(dialog.IsItemChecked(4242));
  EXPECT_FALSE(dialog.IsItemEnabled(4242));
  EXPECT_EQ(dialog.ListAdd(4242, L"x"), -1);
  EXPECT_EQ(dialog.ListCount(4242), 0);
  // Programmatic changes notify only for edits (as their change message does).
  dialog.SetItemText(kEdit, L"typed");
  // Only two commands were recorded: kNotes from its SetItemText and kEdit from the one just
  // above. The label, button, check, enable and show changes produced none.
  EXPECT_EQ(dialog.commands, (std::vector<Command>{{kNotes, ui::kEditChange}, {kEdit, ui::kEditChange}}));
}

TEST_F(WindowLayer, RadioGroupsStartAtTheirGroupStyleAndACheckedRadioCanBeCleared) {
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create());
  dialog.CheckItem(kRadioA1, true);
  dialog.CheckItem(kRadioB2, true);
  // A user click on A2 unchecks A1 in its own group and leaves B2 in the other group untouched.
  // Only this click is recorded, not the CheckItem calls.
  uitest::Click(dialog, kRadioA2);
  EXPECT_FALSE(dialog.IsItemChecked(kRadioA1));
  EXPECT_TRUE(dialog.IsItemChecked(kRadioA2));
  EXPECT_TRUE(dialog.IsItemChecked(kRadioB2));  // another group
  // CheckItem(false) clears the checked radio, leaving group A with nothing checked.
  dialog.CheckItem(kRadioA2, false);
  EXPECT_FALSE(dialog.IsItemChecked(kRadioA2));
  EXPECT_FALSE(dialog.IsItemChecked(kRadioA1));
  EXPECT_EQ(dialog.commands, (std::vector<Command>{{kRadioA2, ui::kClicked}}));
}

TEST_F(WindowLayer, ListsKeepTheirSortOrderAndNotifyOnlyTheUsersChoices) {
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create());
  // Sorted without regard to case.
  for (const wchar_t* text : {L"delta.par", L"Alpha.par", L"Charlie.par", L"bravo.par"})
    dialog.ListAdd(kSortedList, text);
  // ListAdd returns the index where the entry landed. "Beta.par" lands at 1, after "Alpha.par" and
  // before "bravo.par", because case is ignored: "beta" sorts before "bravo" since 'e' < 'r'.
  EXPECT_EQ(dialog.ListAdd(kSortedList, L"Beta.par"), 1);
  ASSERT_EQ(dialog.ListCount(kSortedList), 5);
  const std::vector<std::wstring> expected = {L"Alpha.par", L"Beta.par", L"bravo.par", L"Charlie.par", L"delta.par"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dialog.ListText(kSortedList, i), expected[i]) << i;
  // ListFind also ignores case and returns -1 when no entry matches.
  EXPECT_EQ(dialog.ListFind(kSortedList, L"CHARLIE.PAR"), 3);
  EXPECT_EQ(dialog.ListFind(kSortedList, L"echo.par"), -1);
  EXPECT_EQ(dialog.ListSelection(kSortedList), -1);

  // Index 5 equals the count, so ListSelect rejects it. Programmatic selections send no
  // notification, so commands stays empty.
  EXPECT_TRUE(dialog.ListSelect(kSortedList, 1));
  EXPECT_EQ(dialog.ListSelection(kSortedList), 1);
  EXPECT_FALSE(dialog.ListSelect(kSortedList, 5));
  EXPECT_TRUE(dialog.commands.empty());

  // User clicks do notify: the first recorded command is the selection change and the last is the
  // double click.
  uitest::ClickListEntry(dialog, kSortedList, 3);
  EXPECT_EQ(dialog.ListSelection(kSortedList), 3);
  uitest::DoubleClickListEntry(dialog, kSortedList, 4);
  ASSERT_FALSE(dialog.commands.empty());
  EXPECT_EQ(dialog.commands.front(), (Command{kSortedList, ui::kSelectionChange}));
  EXPECT_EQ(dialog.commands.back(), (Command{kSortedList, ui::kDoubleClick}));

  // Without ui::kSorted, entries keep insertion order.
  dialog.ListAdd(kPlainList, L"second");
  dialog.ListAdd(kPlainList, L"first");
  EXPECT_EQ(dialog.ListText(kPlainList, 0), L"second");
  // Clearing the list also drops the selection back to -1.
  dialog.ListClear(kSortedList);
  EXPECT_EQ(dialog.ListCount(kSortedList), 0);
  EXPECT_EQ(dialog.ListSelection(kSortedList), -1);

  // The combo is sorted case-insensitively, so "light" (index 0) comes before "Medium" (index 1).
  // SetItemText(L"LIGHT") then selects the matching entry 0, again ignoring case.
  dialog.ListAdd(kCombo, L"Medium");
  dialog.ListAdd(kCombo, L"light");
  EXPECT_TRUE(dialog.ListSelect(kCombo, 1));
  EXPECT_EQ(dialog.GetItemText(kCombo), L"Medium");
  dialog.SetItemText(kCombo, L"LIGHT");
  EXPECT_EQ(dialog.ListSelection(kCombo), 0);
}

TEST_F(WindowLayer, UserInputReachesOnCommand) {
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create());
  // Typing "ab" gives one kEditChange per character, so two commands.
  uitest::Type(dialog, kEdit, QStringLiteral("ab"));
  uitest::Click(dialog, kApply);
  // A disabled button records nothing, so the expected list has no entry for it.
  uitest::Click(dialog, kDisabledButton);  // nothing
  uitest::Click(dialog, kCheck);
  EXPECT_TRUE(dialog.IsItemChecked(kCheck));
  const std::vector<Command> expected = {
      {kEdit, ui::kEditChange}, {kEdit, ui::kEditChange}, {kApply, ui::kClicked}, {kCheck, ui::kClicked}};
  EXPECT_EQ(dialog.commands, expected);
  EXPECT_EQ(dialog.GetItemText(kEdit), L"ab");

  // ui::kDigitsOnly drops 'a' and '-', so "1a2-" leaves "12".
  uitest::Type(dialog, kDigits, QStringLiteral("1a2-"));
  EXPECT_EQ(dialog.GetItemText(kDigits), L"12");
}

// Each case closes the dialog a different way and names the result DoModal must return.
TEST_F(WindowLayer, ModalRunsAnswerWhatEndedThem) {
  const struct {
    const char* name;
    std::function<void(ui::TemplateDialog&)> answer;
    int result;
  } cases[] = {
      {"OK button", [](ui::TemplateDialog& d) { uitest::Click(d, IDOK); }, IDOK},
      {"Cancel button", [](ui::TemplateDialog& d) { uitest::Click(d, IDCANCEL); }, IDCANCEL},
      {"Escape", [](ui::TemplateDialog& d) { uitest::PressKey(d.GetWindow(), Qt::Key_Escape); }, IDCANCEL},
      {"close box", [](ui::TemplateDialog& d) { d.GetWindow()->close(); }, IDCANCEL},
      {"Enter on the default button", [](ui::TemplateDialog& d) { uitest::PressKey(d.GetWindow(), Qt::Key_Return); },
       IDOK},
      {"EndDialog(7)", [](ui::TemplateDialog& d) { d.EndDialog(7); }, 7},
  };
  // Each case uses a fresh dialog. The script sits in an inner scope so it is finished before the
  // checks after DoModal.
  for (const auto& c : cases) {
    RecordingDialog dialog;
    {
      // The ModalScript functions run inside the modal loop, one per DoModal run, as the next
      // test's two functions for two runs show.
      uitest::ModalScript script({c.answer});
      EXPECT_EQ(dialog.DoModal(), c.result) << c.name;
    }
    // After DoModal returns, the window is gone, OnDestroy has run once with controls alive,
    // PostNcDestroy has run once, and GetItem finds nothing.
    EXPECT_FALSE(dialog.IsWindow()) << c.name;
    EXPECT_EQ(dialog.destroyed, 1) << c.name;
    EXPECT_TRUE(dialog.controlsAliveOnDestroy) << c.name;
    EXPECT_EQ(dialog.postNcDestroyed, 1) << c.name;
    EXPECT_EQ(dialog.GetItem(kEdit), nullptr) << c.name;
  }
}

// One dialog object runs two modal loops in a row. OnInitDialog runs once per run, and the edit
// text typed in the first run is read while that loop is active.
TEST_F(WindowLayer, ModalLoopSeesTheControlsAndRunsAgain) {
  RecordingDialog dialog;
  std::wstring seen;
  {
    uitest::ModalScript script({[&](ui::TemplateDialog& d) {
                                  uitest::Type(d, kEdit, QStringLiteral("first"));
                                  seen = d.GetItemText(kEdit);
                                  EXPECT_TRUE(d.IsModal());
                                  EXPECT_TRUE(d.GetWindow()->isModal());
                                  uitest::Click(d, IDOK);
                                },
                                [](ui::TemplateDialog& d) { uitest::Click(d, IDCANCEL); }});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(seen, L"first");
  EXPECT_EQ(dialog.initialisations, 2);
  // Once no loop is running, IsModal reports false.
  EXPECT_FALSE(dialog.IsModal());
}

// A dialog ended from OnInitDialog returns its result without a loop and still gets OnDestroy
// exactly once.
TEST_F(WindowLayer, ADialogEndedWhileStartingRunsNoLoop) {
  RecordingDialog dialog;
  dialog.endWhileStarting = IDCANCEL;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);  // no script: a loop would fail the test
  EXPECT_EQ(dialog.destroyed, 1);
}

// Deleting the parent inside the loop ends the run with IDCANCEL and tears the window down through
// PostNcDestroy.
TEST_F(WindowLayer, AModalDialogWhoseParentGoesEndsWithCancel) {
  auto* parent = new QWidget;
  parent->show();
  RecordingDialog dialog(parent);
  uitest::ModalScript script({[&](ui::TemplateDialog& d) {
    uitest::Type(d, kEdit, QStringLiteral("lost"));
    delete parent;
  }});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(dialog.IsWindow());
  EXPECT_EQ(dialog.postNcDestroyed, 1);
}

// 4711 names no registered template, so DoModal returns -1, Create returns false, and OnInitDialog
// never runs.
TEST_F(WindowLayer, AnUnknownTemplateMakesNoWindow) {
  RecordingDialog dialog(nullptr, 4711);
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_FALSE(dialog.Create());
  EXPECT_EQ(dialog.initialisations, 0);
}

TEST_F(WindowLayer, ModelessWindowsGoByDestroyWindowOrWithTheirParent) {
  RecordingDialog hidden(nullptr, kHiddenTemplateId);
  ASSERT_TRUE(hidden.Create());
  EXPECT_FALSE(hidden.GetWindow()->isVisible());  // the template does not show it
  // A second Create fails while a window already exists.
  EXPECT_FALSE(hidden.Create());  // one window at a time
  hidden.GetWindow()->show();
  // For a modeless window, OK hides it; the window still exists.
  uitest::Click(hidden, IDOK);
  ASSERT_TRUE(hidden.IsWindow());  // OK only hides a modeless window
  EXPECT_FALSE(hidden.GetWindow()->isVisible());

  // The QPointer turns null only when the QDialog is actually deleted. DestroyWindow defers that
  // deletion, so the posted deferred deletes must be processed first.
  const QPointer<QDialog> window = hidden.GetWindow();
  hidden.DestroyWindow();
  EXPECT_FALSE(hidden.IsWindow());
  EXPECT_EQ(hidden.destroyed, 1);
  EXPECT_EQ(hidden.postNcDestroyed, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());

  // The parent is never shown. Deleting it still takes the child dialog's window down and calls
  // PostNcDestroy once.
  auto* parent = new QWidget;
  RecordingDialog child(parent);
  ASSERT_TRUE(child.Create());
  delete parent;
  EXPECT_FALSE(child.IsWindow());
  EXPECT_EQ(child.postNcDestroyed, 1);
}

// The dialog is destroyed by scope while a 1 ms timer and a posted command are still pending.
TEST_F(WindowLayer, DeletingTheDialogLetsItsWindowGoWithoutCallingBack) {
  QPointer<QDialog> window;
  platform::Handle handle = 0;
  {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    window = dialog.GetWindow();
    handle = dialog.GetHandle();
    dialog.SetTimer(1, 1);
    dialog.PostCommand(kApply);
  }
  // The window is hidden but still exists until deferred deletion runs.
  EXPECT_FALSE(window->isVisible());
  // PostMessageTo rejects the handle of a dialog that no longer exists.
  EXPECT_FALSE(platform::PostMessageTo(handle, ui::WM_COMMAND));
  Pump(20);  // neither the timer nor the command reaches the deleted dialog
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

TEST_F(WindowLayer, TimersAndPostedMessagesArriveOnTheLoop) {
  // The scale is changed for this test only; TearDown restores 1.0.
  platform::SetTimeScale(0.1);
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create());
  dialog.SetTimer(3, 100);
  EXPECT_TRUE(dialog.HasTimer(3));
  // The loop stops as soon as two ticks have arrived, or after 10000 ms.
  platform::MessagePump::Instance().Run(10000, [&] { return dialog.timers.size() >= 2; });
  ASSERT_GE(dialog.timers.size(), 2u);
  EXPECT_EQ(dialog.timers[0], 3u);
  // KillTimer succeeds once and returns false for a timer already killed.
  EXPECT_TRUE(dialog.KillTimer(3));
  EXPECT_FALSE(dialog.KillTimer(3));
  // This is a snapshot so the test can verify that no tick arrives after the kill during the Pump
  // below.
  const std::size_t ticks = dialog.timers.size();

  dialog.PostCommand(kApply);
  dialog.PostCommand(kSortedList, ui::kDoubleClick);
  // Any message id and parameters can be posted to a live handle; the wParam 5 and lParam -6 come
  // back unchanged in OnMessage.
  EXPECT_TRUE(platform::PostMessageTo(dialog.GetHandle(), 0x8001, 5, -6));
  EXPECT_TRUE(dialog.commands.empty());  // queued, not sent
  // Pumping delivers the posted commands in posting order. PostCommand without a code sends
  // ui::kClicked.
  Pump(20);
  EXPECT_EQ(dialog.timers.size(), ticks);
  EXPECT_EQ(dialog.commands,
            (std::vector<Command>{{kApply, ui::kClicked}, {kSortedList, ui::kDoubleClick}}));
  ASSERT_EQ(dialog.messages.size(), 1u);
  EXPECT_EQ(dialog.messages[0].id, 0x8001u);
  EXPECT_EQ(dialog.messages[0].wParam, 5u);
  EXPECT_EQ(dialog.messages[0].lParam, -6);

  dialog.DestroyWindow();
  // DestroyWindow zeroes the handle. After that, posted commands are dropped and the timer no
  // longer exists.
  EXPECT_EQ(dialog.GetHandle(), 0u);
  dialog.PostCommand(kApply);  // no window: dropped
  EXPECT_FALSE(dialog.HasTimer(3));
}

TEST_F(WindowLayer, PromptsTakeTheirTextFromTheStringTable) {
  platform::RegisterTranslations(kTexts);
  // The responder answers the box with IDNO and keeps a record of each box shown.
  platform::ScriptedMessageBoxResponder boxes({platform::IDNO});
  QWidget owner;
  // Prompt looks up 91002 in the current language and fills it with 3 and L"seven". Its return
  // value is the responder's answer.
  EXPECT_EQ(ui::Prompt(&owner, 91002, platform::MB_YESNO | platform::MB_ICONQUESTION, 3, L"seven"), platform::IDNO);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, L"Value 3 of seven");
  // The caption does not come from the string id, while the flags and owner reach the box
  // unchanged.
  EXPECT_EQ(boxes.Shown()[0].caption, L"XeltoCore");
  EXPECT_EQ(boxes.Shown()[0].flags, platform::MB_YESNO | platform::MB_ICONQUESTION);
  EXPECT_EQ(boxes.Shown()[0].owner, &owner);
}

}  // namespace
