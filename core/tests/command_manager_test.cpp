// Commands and their manager: parsing of command lines, finding and running
// commands by name, the current command, closing and cancelling, and the
// forwarding of acquisition data and sensor events to visible dialogs.
#include "CQV_CmdDlg.h"
#include "CQV_CmdManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

#include <memory>
#include <vector>

namespace {

// Widgets need a QApplication before any QDialog exists. The function-local static builds it once
// for the whole test program. argc and argv are static because QApplication keeps a reference to
// argc for as long as it lives.
QApplication& Application() {
  static int argc = 1;
  static char name[] = "core_command_manager_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// A command that records what reaches it.
class RecordingCmd : public CQV_CmdDlg {
 public:
  // result is what Execute returns, so a test can check that RunCommandLine passes the command's
  // value back to its caller.
  explicit RecordingCmd(std::wstring name, int result = 1) : CQV_CmdDlg(std::move(name)), m_result(result) {}

  // Copies the arguments out of the span so they can be inspected after the call. m_runs counts
  // how many times the manager actually executed this command.
  int Execute(std::span<const CQV_CmdArgument> arguments) override {
    m_executed.assign(arguments.begin(), arguments.end());
    ++m_runs;
    return m_result;
  }
  bool OnAcquisition(void* data, int type) override {
    m_acquisitions.push_back(type);
    (void)data;
    return true;
  }
  bool OnSensorEvent(int code, int value) override {
    m_events.push_back(code);
    // With m_reenter set, a broadcast is started from inside the handler. The tests expect only
    // the outer code to be recorded, which shows that the nested broadcast is dropped.
    if (m_reenter) m_pOwner->BroadcastSensorEvent(code + 1, value);  // dropped by the guard
    return true;
  }
  bool CanClose() override { return m_canClose; }

  // Shows a window of its own, as a command's Execute does.
  QDialog* ShowWindow() {
    // Sets the window, m_pDialog and m_bDialogCreated together. The visibility, close and cancel
    // logic then treat the command as one that has a shown dialog.
    auto* dialog = new QDialog;
    dialog->show();
    SetWindow(dialog);
    m_pDialog = dialog;
    m_bDialogCreated = 1;
    return dialog;
  }
  // Fakes a command that is still working by setting the base class's integer running flag
  // directly.
  void SetRunning(bool running) { m_bRunning = running ? 1 : 0; }

  int m_result;
  int m_runs = 0;
  bool m_canClose = true;
  bool m_reenter = false;
  std::vector<CQV_CmdArgument> m_executed;
  std::vector<int> m_acquisitions;
  std::vector<int> m_events;
};

class CommandManagerTest : public ::testing::Test {
 protected:
  // Makes sure the QApplication exists before a test creates any dialog.
  void SetUp() override { Application(); }

  // Commands are made with new and handed to the manager; the tests never delete them. It checks
  // that AddCommand returns the same pointer it was given.
  RecordingCmd* Add(const wchar_t* name, int result = 1) {
    auto* command = new RecordingCmd(name, result);
    EXPECT_EQ(m_manager.AddCommand(command), command);
    return command;
  }

  CQV_CmdManager m_manager;
};

TEST_F(CommandManagerTest, ParsesTheNameAndTypedArguments) {
  // The name ends at the first space. The rest is split on ';', and quotes keep "x;y" as one
  // argument. Each argument holds three forms: 1 fills both numbers and leaves the text empty,
  // while 2.5 fills only the double.
  EXPECT_EQ(m_manager.ParseCommandLine(L"Name 1;2.5;abc;\"x;y\""), L"Name");
  auto args = m_manager.GetArguments();
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0].m_nValue, 1);
  EXPECT_EQ(args[0].m_dValue, 1.0);
  EXPECT_EQ(args[0].m_strValue, L"");
  EXPECT_EQ(args[1].m_dValue, 2.5);
  EXPECT_EQ(args[1].m_nValue, 0);
  EXPECT_EQ(args[2].m_strValue, L"abc");
  EXPECT_EQ(args[3].m_strValue, L"x;y");
}

TEST_F(CommandManagerTest, TypesEachToken) {
  struct Case {
    const wchar_t* token;
    std::int32_t integer;
    double number;
    const wchar_t* text;
  };
  // A token is numeric only when all of it parses, with surrounding spaces trimmed. "  -12  "
  // gives -12 in both numbers. "1e3" and ".5" are doubles only. 2147483648 does not fit an int32,
  // so only the double holds it. "3.x" and "12abc" stay text with both numbers zero. A quote mark
  // is removed from the text, so a"b becomes ab.
  const Case cases[] = {
      {L"3.x", 0, 0.0, L"3.x"},          {L"  -12  ", -12, -12.0, L""},  {L"1e3", 0, 1000.0, L""},
      {L"2147483648", 0, 2147483648.0, L""}, {L"12abc", 0, 0.0, L"12abc"}, {L"a\"b", 0, 0.0, L"ab"},
      {L".5", 0, 0.5, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "token " << std::wstring(c.token).size());
    m_manager.ParseCommandLine(std::wstring(L"Cmd ") + c.token);
    auto args = m_manager.GetArguments();
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0].m_nValue, c.integer);
    EXPECT_EQ(args[0].m_dValue, c.number);
    EXPECT_EQ(args[0].m_strValue, c.text);
  }
}

TEST_F(CommandManagerTest, QuotedSectionsAndSeparators) {
  struct Case {
    const wchar_t* line;
    const wchar_t* name;
    std::vector<std::wstring> texts;  // the text of each argument
  };
  // A trailing space alone gives no arguments. An unclosed quote runs to the end of the line. The
  // character right after a closing quote is dropped. With no space, the name ends at '=' and the
  // '=' stays in the first argument. ";;" yields an empty argument, but a final ';' adds none.
  const Case cases[] = {
      {L"Name", L"Name", {}},
      {L"Name ", L"Name", {}},
      {L"Name \"a b\"", L"Name", {L"a b"}},
      {L"Name \"unclosed;part", L"Name", {L"unclosed;part"}},
      {L"Name pre\"q;t\"Xnext;last", L"Name", {L"preq;t", L"next", L"last"}},  // X after the quote is skipped
      {L"Name=v;w", L"Name", {L"=v", L"w"}},
      {L"Name a;;b", L"Name", {L"a", L"", L"b"}},
      {L"Name a;", L"Name", {L"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "line of " << std::wstring(c.line).size() << " characters");
    EXPECT_EQ(m_manager.ParseCommandLine(c.line), c.name);
    auto args = m_manager.GetArguments();
    ASSERT_EQ(args.size(), c.texts.size());
    for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(args[i].m_strValue, c.texts[i]) << i;
  }
}

// Twenty-five numbers are given. Only the first twenty are kept, so the last argument is 20.
TEST_F(CommandManagerTest, StopsAtTwentyArguments) {
  std::wstring line = L"Many ";
  for (int i = 1; i <= 25; ++i) line += std::to_wstring(i) + (i < 25 ? L";" : L"");
  m_manager.ParseCommandLine(line);
  auto args = m_manager.GetArguments();
  ASSERT_EQ(args.size(), 20u);
  EXPECT_EQ(args[19].m_nValue, 20);
  // A shorter line afterwards leaves no stale record behind.
  m_manager.ParseCommandLine(L"Many x");
  // The reparse must reset both the count and the values. "x" gives integer 0, not the stale 1
  // left from the longer line.
  ASSERT_EQ(m_manager.GetArguments().size(), 1u);
  EXPECT_EQ(m_manager.GetArguments()[0].m_nValue, 0);
}

// Lookup ignores case but compares the whole name, so the prefix "Scanner" finds nothing.
// AddCommand makes the manager the command's owner, and adding null returns null.
TEST_F(CommandManagerTest, FindsCommandsWithoutRegardToCase) {
  RecordingCmd* driver = Add(L"ScannerDriver");
  EXPECT_EQ(driver->GetOwner(), &m_manager);
  EXPECT_EQ(m_manager.FindCommand(L"scannerdriver"), driver);
  EXPECT_EQ(m_manager.FindCommand(L"SCANNERDRIVER"), driver);
  EXPECT_EQ(m_manager.FindCommand(L"Scanner"), nullptr);
  EXPECT_EQ(m_manager.AddCommand(nullptr), nullptr);
}

// An unknown name returns 0. A found command's Execute result, 7 here, is returned. GetParameters
// holds the whole line exactly as typed, name included. The command becomes current, last run and
// last dialog command.
TEST_F(CommandManagerTest, RunsACommandByItsLine) {
  RecordingCmd* video = Add(L"ScannerVideoSetup", 7);
  EXPECT_EQ(m_manager.RunCommandLine(L"Unknown 1"), 0);
  EXPECT_EQ(m_manager.RunCommandLine(L"scannervideosetup 4;\"Name\""), 7);
  EXPECT_EQ(video->GetParameters(), L"scannervideosetup 4;\"Name\"");
  ASSERT_EQ(video->m_executed.size(), 2u);
  EXPECT_EQ(video->m_executed[0].m_nValue, 4);
  EXPECT_EQ(video->m_executed[1].m_strValue, L"Name");
  EXPECT_EQ(m_manager.GetCurrentCommand(), video);
  EXPECT_EQ(m_manager.GetLastRunCommand(), video);
  EXPECT_EQ(m_manager.GetLastDialogCommand(), video);
}

// While the current command's running flag is set, running another command still executes it
// (m_runs is 1) but does not replace the current one. Once the flag is cleared, it does.
TEST_F(CommandManagerTest, ARunningCurrentCommandStaysCurrent) {
  RecordingCmd* first = Add(L"First");
  RecordingCmd* second = Add(L"Second");
  m_manager.RunCommandLine(L"First");
  first->SetRunning(true);
  m_manager.RunCommandLine(L"Second");
  EXPECT_EQ(m_manager.GetCurrentCommand(), first);
  EXPECT_EQ(second->m_runs, 1);

  first->SetRunning(false);
  m_manager.RunCommandLine(L"Second");
  EXPECT_EQ(m_manager.GetCurrentCommand(), second);
}

// Cancel on a command with no owner does nothing, so the test deletes that window itself. With an
// owner, a running command survives Cancel. Once stopped, Cancel destroys its window, forgets it
// and clears the manager's current command.
TEST_F(CommandManagerTest, CancelClosesOnlyAStoppedCommandOfAManager) {
  RecordingCmd loose(L"Loose");
  QPointer<QDialog> looseWindow = loose.ShowWindow();
  loose.Cancel();  // no owner: nothing
  EXPECT_FALSE(looseWindow.isNull());
  delete looseWindow.data();

  RecordingCmd* command = Add(L"Owned");
  m_manager.RunCommandLine(L"Owned");
  QPointer<QDialog> window = command->ShowWindow();
  command->SetRunning(true);
  command->Cancel();
  EXPECT_FALSE(window.isNull());
  EXPECT_EQ(m_manager.GetCurrentCommand(), command);

  command->SetRunning(false);
  command->Cancel();
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(command->GetWindow(), nullptr);
  EXPECT_EQ(m_manager.GetCurrentCommand(), nullptr);
}

// With CanClose false, Close still forgets the window but leaves the dialog alive and the running
// flag set, so the test deletes the dialog itself. With CanClose true, the dialog is destroyed and
// running is cleared.
TEST_F(CommandManagerTest, CloseRespectsCanCloseAndForgetsTheWindow) {
  RecordingCmd* command = Add(L"Cmd");
  QPointer<QDialog> window = command->ShowWindow();
  command->SetRunning(true);
  command->m_canClose = false;
  command->Close();
  EXPECT_FALSE(window.isNull());  // not destroyed
  EXPECT_EQ(command->GetWindow(), nullptr);
  EXPECT_TRUE(command->IsRunning());
  delete window.data();

  command->m_canClose = true;
  window = command->ShowWindow();
  command->Close();
  EXPECT_TRUE(window.isNull());
  EXPECT_FALSE(command->IsRunning());
}

// An empty manager answers true. A single refusing command makes the whole answer false.
TEST_F(CommandManagerTest, CanCloseAllStopsAtTheFirstRefusal) {
  EXPECT_TRUE(m_manager.CanCloseAll());
  Add(L"A");
  RecordingCmd* b = Add(L"B");
  EXPECT_TRUE(m_manager.CanCloseAll());
  b->m_canClose = false;
  EXPECT_FALSE(m_manager.CanCloseAll());
}

// Acquisition data reaches ScannerVideoSetup only while its dialog is visible. Call 1 (no window
// yet) and call 3 (hidden) are dropped, which leaves only 2.
TEST_F(CommandManagerTest, ForwardsAcquisitionToTheVisibleVideoSetup) {
  RecordingCmd* video = Add(L"ScannerVideoSetup");
  m_manager.ForwardAcquisition(nullptr, 1);
  EXPECT_TRUE(video->m_acquisitions.empty());
  QDialog* window = video->ShowWindow();
  m_manager.ForwardAcquisition(nullptr, 2);
  window->hide();
  m_manager.ForwardAcquisition(nullptr, 3);
  EXPECT_EQ(video->m_acquisitions, std::vector<int>{2});
}

// With no current command, only the visible video setup gets 387. Once calibration is current,
// both get 10000, and calibration's nested 10001 is dropped. When the video setup is itself
// current, it receives 5 once, not twice.
TEST_F(CommandManagerTest, BroadcastsSensorEventsOnceToEachVisibleRecipient) {
  RecordingCmd* video = Add(L"ScannerVideoSetup");
  RecordingCmd* calibration = Add(L"ScannerSelectCalibration");
  video->ShowWindow();
  calibration->ShowWindow();
  m_manager.BroadcastSensorEvent(387, 1);  // no current command: only the video setup
  m_manager.RunCommandLine(L"ScannerSelectCalibration");
  calibration->m_reenter = true;
  m_manager.BroadcastSensorEvent(10000, 0);
  EXPECT_EQ(video->m_events, (std::vector<int>{387, 10000}));
  EXPECT_EQ(calibration->m_events, std::vector<int>{10000});

  m_manager.RunCommandLine(L"ScannerVideoSetup");  // current and video setup: one call
  m_manager.BroadcastSensorEvent(5, 0);
  EXPECT_EQ(video->m_events, (std::vector<int>{387, 10000, 5}));
}

// Leaving the scope destroys the manager, which must close the command's dialog. QPointer turns
// null once that dialog is deleted.
TEST_F(CommandManagerTest, DestructionClosesAndDeletesTheCommands) {
  QPointer<QDialog> window;
  {
    CQV_CmdManager manager;
    auto* command = new RecordingCmd(L"Cmd");
    manager.AddCommand(command);
    window = command->ShowWindow();
  }
  EXPECT_TRUE(window.isNull());
}

// The plain base command has an empty name and no dialog. Execute returns 0, both handlers return
// false, and CanClose is true. GetRunningFlag exposes the running flag through a pointer, and End
// clears it. A CQV_CmdDlg reports a dialog.
TEST(CommandTest, ConstructionAndDefaults) {
  CQV_Cmd plain;
  EXPECT_EQ(plain.GetName(), L"");
  EXPECT_FALSE(plain.HasDialog());
  EXPECT_FALSE(plain.IsDialogVisible());
  EXPECT_EQ(plain.Execute({}), 0);
  EXPECT_FALSE(plain.OnAcquisition(nullptr, 0));
  EXPECT_FALSE(plain.OnSensorEvent(0, 0));
  EXPECT_TRUE(plain.CanClose());
  *plain.GetRunningFlag() = 1;
  EXPECT_TRUE(plain.IsRunning());
  plain.End();
  EXPECT_FALSE(plain.IsRunning());
  EXPECT_EQ(CQV_Cmd(0u).GetName(), L"");
  EXPECT_STREQ(plain.GetRuntimeClass()->m_className, "CQV_Cmd");
  EXPECT_TRUE(CQV_CmdDlg(std::wstring(L"D")).HasDialog());
}

}  // namespace
