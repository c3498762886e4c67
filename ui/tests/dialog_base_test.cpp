// CQV_Dialog: OK and Cancel end the owning command, modeless dialogs delete
// themselves once their window is gone, modal ones do not, and a dialog
// places itself at the cursor inside its parent.
#include "CQV_CmdDlg.h"
#include "CQV_Dialog.h"
#include "MessageBox.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QPointer>

#include <array>

namespace {

using platform::IDCANCEL;
using platform::IDOK;
using ui::ControlKind;

constexpr unsigned kTemplateId = 9200;

constexpr ui::ControlTemplate kControls[] = {
    {300, ControlKind::Edit, 0, 7, 7, 60, 13},
    {301, ControlKind::PushButton, 0, 7, 24, 60, 14},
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

}  // namespace
