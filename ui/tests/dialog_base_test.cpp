// CQV_Dialog: OK and Cancel end the owning command, modeless dialogs delete
// themselves once their window is gone, modal ones do not, and a dialog
// places itself at the cursor inside its parent; its OK, Cancel, boxes and
// modal children survive the dialog going while they run.
#include "CQV_CmdDlg.h"
#include "CQV_Dialog.h"
#include "MessageBox.h"
#include "StringTable.h"
#include "WindowEnds.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>
#include <string>

namespace {

using platform::IDCANCEL;
using platform::IDOK;
using ui::ControlKind;

constexpr unsigned kTemplateId = 9200;

constexpr ui::ControlTemplate kControls[] = {
    {300, ControlKind::Edit, 0, 7, 7, 60, 13},
    {301, ControlKind::PushButton, 0, 7, 24, 60, 14},
    {302, ControlKind::PushButton, 0, 7, 42, 60, 14},
    {IDOK, ControlKind::PushButton, 0, 7, 60, 50, 14, ui::kDefault},
    {IDCANCEL, ControlKind::PushButton, 0, 60, 60, 50, 14},
};
constexpr ui::DialogTemplate kTemplate = {kTemplateId, 0, 120, 80, kControls, ui::kDialogVisible};

// A command that records its End calls and whether its window still
// existed then.
class RecordingCmd : public CQV_CmdDlg {
 public:
  RecordingCmd() : CQV_CmdDlg(std::wstring(L"Test")) {}
  void End() override {
    ++ends;
    windowAliveAtEnd = GetWindow() != nullptr;
    CQV_CmdDlg::End();
  }
  int ends = 0;
  bool windowAliveAtEnd = false;
};

CQV_Dialog* NewDialog(QWidget* parent, CQV_Cmd* command) {
  ui::RegisterDialogTemplate(kTemplate);
  return new CQV_Dialog(kTemplateId, parent, command);
}

class DialogBase : public ::testing::Test {
 protected:
  void SetUp() override { uitest::EnsureApplication(); }
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// A command whose first End runs `whileEnding` (as a host told of the end).
class ActingCmd : public CQV_CmdDlg {
 public:
  ActingCmd() : CQV_CmdDlg(std::wstring(L"Test")) {}
  void End() override {
    ++ends;
    if (const std::function<void()> act = std::exchange(whileEnding, nullptr)) act();
    CQV_CmdDlg::End();
  }
  std::function<void()> whileEnding;
  int ends = 0;
};

constexpr unsigned IDS_QUESTION = 920001;
constexpr platform::StringTranslation kTexts[] = {{IDS_QUESTION, L"Go on?", nullptr, nullptr, nullptr}};

// Button 301 asks a question, 302 runs a modal child; each then writes into
// the dialog when it survived.
class AskingDialog : public CQV_Dialog {
 public:
  explicit AskingDialog(CQV_Cmd* command) : CQV_Dialog(kTemplateId, nullptr, command) {
    platform::RegisterTranslations(kTexts);
  }
  std::function<void()> whileChildRuns;
  int* survived = nullptr;

 protected:
  bool OnCommand(int id, unsigned code) override {
    if (code == ui::kClicked && id == 301) {
      if (!Ask(IDS_QUESTION, platform::MB_YESNO)) return true;
      Survived();
      return true;
    }
    if (code == ui::kClicked && id == 302) {
      CQV_Dialog child(kTemplateId, GetWindow(), nullptr);
      uitest::ModalScript script({[this](ui::TemplateDialog& shown) {
        whileChildRuns();
        if (shown.IsWindow()) uitest::Click(shown, IDCANCEL);
      }});
      if (!RunModal(child)) return true;
      Survived();
      return true;
    }
    return CQV_Dialog::OnCommand(id, code);
  }

 private:
  void Survived() {
    SetItemText(300, L"survived");
    ++*survived;
  }
};

TEST_F(DialogBase, OkAndCancelOfAModelessDialogEndTheCommandOnceAndDeleteTheDialog) {
  for (int button : {IDOK, IDCANCEL}) {
    RecordingCmd command;
    const QPointer<CQV_Dialog> dialog = NewDialog(nullptr, &command);
    ASSERT_TRUE(dialog->Create());
    EXPECT_EQ(command.GetWindow(), dialog->GetWindow());  // the command knows its window
    uitest::Click(*dialog, button);
    EXPECT_EQ(command.ends, 1) << button;
    EXPECT_TRUE(command.windowAliveAtEnd) << button;
    EXPECT_TRUE(dialog.isNull()) << button;
    EXPECT_EQ(command.GetWindow(), nullptr);
  }
}

TEST_F(DialogBase, AModalDialogEndsItsCommandAndItsLoopAndStaysAlive) {
  RecordingCmd command;
  ui::RegisterDialogTemplate(kTemplate);
  CQV_Dialog dialog(kTemplateId, nullptr, &command);
  uitest::ModalScript script({[](ui::TemplateDialog& d) { uitest::Click(d, IDOK); }});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.IsModalDialog());
  EXPECT_EQ(command.ends, 1);
  EXPECT_TRUE(command.windowAliveAtEnd);
  EXPECT_FALSE(dialog.IsWindow());
}

TEST_F(DialogBase, ADialogWithoutCommandOnlyCloses) {
  const QPointer<CQV_Dialog> dialog = NewDialog(nullptr, nullptr);
  ASSERT_TRUE(dialog->Create());
  uitest::Click(*dialog, IDCANCEL);
  EXPECT_TRUE(dialog.isNull());
}

TEST_F(DialogBase, AModelessDialogDeletesItselfWhenItsParentGoes) {
  auto* parent = new QWidget;
  const QPointer<CQV_Dialog> dialog = NewDialog(parent, nullptr);
  ASSERT_TRUE(dialog->Create());
  delete parent;
  EXPECT_TRUE(dialog.isNull());
}

TEST_F(DialogBase, AModalDialogWhoseParentGoesIsNotDeleted) {
  auto* parent = new QWidget;
  parent->show();
  ui::RegisterDialogTemplate(kTemplate);
  CQV_Dialog dialog(kTemplateId, parent, nullptr);
  uitest::ModalScript script({[&](ui::TemplateDialog&) { delete parent; }});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(dialog.IsWindow());  // the object is alive and can be asked
}

TEST_F(DialogBase, ACommandClosingTheWindowDeletesTheDialog) {
  RecordingCmd command;
  const QPointer<CQV_Dialog> dialog = NewDialog(nullptr, &command);
  ASSERT_TRUE(dialog->Create());
  command.Close();  // destroys the window without OK or Cancel
  EXPECT_TRUE(dialog.isNull());
  EXPECT_EQ(command.ends, 1);
}

TEST_F(DialogBase, PlacementKeepsTheDialogAtTheCursorInsideItsParent) {
  const struct {
    const char* name;
    QPoint cursor;
    QRect parent;
    QSize size;
    QPoint expected;
  } cases[] = {
      {"room enough", {100, 80}, {0, 0, 1024, 768}, {200, 100}, {100, 80}},
      {"bottom-right corner", {1023, 767}, {0, 0, 1024, 768}, {200, 100}, {819, 663}},
      {"negative cursor", {-20, -3}, {0, 0, 1024, 768}, {200, 100}, {1, 1}},
      {"taller and wider than the room", {50, 50}, {0, 0, 150, 80}, {200, 100}, {1, 1}},
      {"parent away from the origin", {480, 340}, {100, 50, 400, 300}, {200, 100}, {295, 245}},
      {"exactly touching the margin", {295, 245}, {100, 50, 400, 300}, {200, 100}, {295, 245}},
  };
  for (const auto& c : cases) EXPECT_EQ(CQV_Dialog::PlaceAtCursor(c.cursor, c.parent, c.size), c.expected) << c.name;
}

TEST_F(DialogBase, InitialisationPlacesTheWindowAtTheCursor) {
  QWidget parent;
  parent.setGeometry(100, 120, 640, 480);
  parent.show();
  QCursor::setPos(700, 560);
  ASSERT_EQ(QCursor::pos(), QPoint(700, 560));
  const QPointer<CQV_Dialog> dialog = NewDialog(&parent, nullptr);
  ASSERT_TRUE(dialog->Create());
  const QRect frame = dialog->GetWindow()->frameGeometry();
  EXPECT_EQ(frame.topLeft(),
            CQV_Dialog::PlaceAtCursor(QPoint(700, 560), parent.frameGeometry(), frame.size()));
  EXPECT_EQ(frame.right() + 1, parent.frameGeometry().right() + 1 - 5);  // 5 pixels inside the parent
  dialog->DestroyWindow();
}

TEST_F(DialogBase, EnableControlsSkipsIdsWithoutControl) {
  const QPointer<CQV_Dialog> dialog = NewDialog(nullptr, nullptr);
  ASSERT_TRUE(dialog->Create());
  constexpr std::array kIds = {300, 999, 301};
  dialog->EnableControls(kIds, false);
  EXPECT_FALSE(dialog->IsItemEnabled(300));
  EXPECT_FALSE(dialog->IsItemEnabled(301));
  EXPECT_TRUE(dialog->IsItemEnabled(IDOK));
  dialog->EnableControls(kIds, true);
  EXPECT_TRUE(dialog->IsItemEnabled(300));
  dialog->DestroyWindow();
  EXPECT_TRUE(dialog.isNull());
}

// A person closing the dialog, the host destroying its window or the owner
// deleting the dialog while OK or Cancel tells the command, while a box asks
// or while a modal child runs: the base's handlers stop there (the sanitizer
// sees nothing of the dialog touched) and the command ends once for each OK
// or Cancel that reached it.
TEST_F(DialogBase, TheDialogMayGoWhileItsHandlersLetOtherCodeRun) {
  ui::RegisterDialogTemplate(kTemplate);
  enum class Point { OkTellsTheCommand, EscapeTellsTheCommand, ABoxAsks, AModalChildRuns };
  const struct {
    const char* name;
    Point point;
  } points[] = {{"OK tells the command", Point::OkTellsTheCommand},
                {"Escape tells the command", Point::EscapeTellsTheCommand},
                {"a box asks", Point::ABoxAsks},
                {"a modal child runs", Point::AModalChildRuns}};
  for (const auto& at : points) {
    for (uitest::WindowEnd way : uitest::kWindowEnds) {
      SCOPED_TRACE(std::string(at.name) + ", " + uitest::WindowEndName(way));
      ActingCmd command;
      int survived = 0;
      auto* dialog = new AskingDialog(&command);
      dialog->survived = &survived;
      const QPointer<AskingDialog> watched = dialog;
      ASSERT_TRUE(dialog->Create());
      const QPointer<QWidget> window = dialog->GetWindow();
      const auto end = [&] { uitest::EndWindow(way, window, [&] { delete watched.data(); }); };
      platform::ScriptedMessageBoxResponder boxes;
      switch (at.point) {
        case Point::OkTellsTheCommand:
          command.whileEnding = end;
          uitest::Click(*dialog, IDOK);
          break;
        case Point::EscapeTellsTheCommand:
          command.whileEnding = end;
          uitest::EndWindow(uitest::WindowEnd::Escape, window, nullptr);
          break;
        case Point::ABoxAsks:
          boxes.WhileShown([&](const platform::MessageBoxRequest&) { end(); });
          uitest::Click(*dialog, 301);
          ASSERT_EQ(boxes.Shown().size(), 1U);
          break;
        case Point::AModalChildRuns:
          dialog->whileChildRuns = end;
          uitest::Click(*dialog, 302);
          break;
      }
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(watched.isNull());
      EXPECT_TRUE(window.isNull());
      EXPECT_EQ(survived, 0);
      const bool told = at.point == Point::OkTellsTheCommand || at.point == Point::EscapeTellsTheCommand;
      const bool closedByAPerson = way == uitest::WindowEnd::Escape || way == uitest::WindowEnd::CloseBox;
      EXPECT_EQ(command.ends, (told ? 1 : 0) + (closedByAPerson ? 1 : 0));
    }
  }
}

// A modal dialog that its owner deletes while the loop runs (the owner went
// with the core) answers Cancel without touching itself again.
TEST_F(DialogBase, AModalDialogDeletedWhileItRunsAnswersCancel) {
  ui::RegisterDialogTemplate(kTemplate);
  auto* dialog = new CQV_Dialog(kTemplateId, nullptr, nullptr);
  uitest::ModalScript script({[&](ui::TemplateDialog&) { delete dialog; }});
  EXPECT_EQ(dialog->DoModal(), IDCANCEL);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A box answered while the dialog stays gives the button chosen.
TEST_F(DialogBase, ABoxOfASurvivingDialogGivesTheAnswer) {
  ui::RegisterDialogTemplate(kTemplate);
  int survived = 0;
  auto* dialog = new AskingDialog(nullptr);
  dialog->survived = &survived;
  ASSERT_TRUE(dialog->Create());
  platform::ScriptedMessageBoxResponder boxes({platform::IDNO});
  uitest::Click(*dialog, 301);
  EXPECT_EQ(survived, 1);
  EXPECT_EQ(dialog->GetItemText(300), L"survived");
  dialog->DestroyWindow();
}

}  // namespace
