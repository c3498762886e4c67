#include "MessageBoxQt.h"

#include "AppHost.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

using namespace platform;

namespace {

class MessageBoxQtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
  void TearDown() override {
    SetMessageBoxPresenter({});
    ::unsetenv("XELTO_SHOW_OFFSCREEN_BOXES");
  }
};

TEST_F(MessageBoxQtTest, BoxCarriesButtonsIconDefaultAndOrder) {
  QWidget owner;
  const auto box = MakeQtMessageBox(
      {L"Are you sure you want to delete the scanned sphere?", L"E.C.U Message",
       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST, &owner});
  EXPECT_EQ(box->text(), "Are you sure you want to delete the scanned sphere?");
  EXPECT_EQ(box->windowTitle(), "E.C.U Message");
  EXPECT_EQ(box->icon(), QMessageBox::Question);
  EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
  EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(box->parentWidget(), &owner);

  struct Case { unsigned flags; QMessageBox::StandardButtons buttons; QMessageBox::Icon icon; };
  const Case cases[] = {
      {MB_OK, QMessageBox::Ok, QMessageBox::NoIcon},
      {MB_OKCANCEL | MB_ICONERROR, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Critical},
      {MB_ABORTRETRYIGNORE | MB_ICONWARNING, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
       QMessageBox::Warning},
      {MB_YESNOCANCEL | MB_ICONINFORMATION, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
       QMessageBox::Information},
      {MB_RETRYCANCEL, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::NoIcon},
  };
  for (const Case& c : cases) {
    const auto b = MakeQtMessageBox({L"t", L"c", c.flags, nullptr});
    EXPECT_EQ(b->standardButtons(), c.buttons) << c.flags;
    EXPECT_EQ(b->icon(), c.icon) << c.flags;
    EXPECT_FALSE(b->windowFlags() & Qt::WindowStaysOnTopHint);
  }
}

TEST_F(MessageBoxQtTest, AnswersTheButtonClicked) {
  // Click "No" once the modal box is up.
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box) box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(PresentMessageBoxWithQt({L"Delete?", L"", MB_YESNOCANCEL, nullptr}), IDNO);

  EXPECT_EQ(MessageBoxAnswerOf(QMessageBox::Retry, MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(MessageBoxAnswerOf(QMessageBox::Yes, MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);  // not a button of the box
  EXPECT_EQ(MessageBoxAnswerOf(-1, MB_OK), IDOK);
}

// A box whose loop ends with nobody's answer (the program ends) declines,
// whatever its default button: Cancel, else No.
TEST_F(MessageBoxQtTest, ABoxNobodyAnsweredDeclines) {
  struct Case {
    unsigned flags;
    int answer;
  };
  const Case cases[] = {{MB_YESNO, IDNO},      {MB_YESNOCANCEL, IDCANCEL},      {MB_OKCANCEL, IDCANCEL},
                        {MB_RETRYCANCEL, IDCANCEL}, {MB_OK, IDOK}, {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // The box's loop ends as the server's end ends every loop.
    QTimer::singleShot(0, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->done(0);
    });
    EXPECT_EQ(PresentMessageBoxWithQt({L"Go on?", L"", c.flags, nullptr}), c.answer);
  }
}

// The owner window deleted while its box is shown (from a timer, as a
// request of the host or of the server's client does): the box goes with it,
// is not touched again, and the answer declines. The boxes are shown on the
// offscreen screen by the installed presenter.
TEST_F(MessageBoxQtTest, ABoxWhoseOwnerGoesClosesAndDeclines) {
  ::setenv("XELTO_SHOW_OFFSCREEN_BOXES", "1", 1);
  InstallQtMessageBoxPresenter();
  struct Case { unsigned flags; int answer; };
  const Case cases[] = {
      {MB_OK, IDOK}, {MB_YESNO | MB_DEFBUTTON1, IDNO}, {MB_YESNOCANCEL, IDCANCEL},
      {MB_OKCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
  };
  for (const Case& c : cases) {
    auto* owner = new QWidget;
    owner->show();
    bool shown = false;
    QTimer::singleShot(0, [&] {
      shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
      delete owner;
    });
    EXPECT_EQ(ShowMessageBox(L"Not saved. Close?", L"", c.flags, owner), c.answer) << c.flags;
    EXPECT_TRUE(shown) << "the timer found the box shown";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.flags;
  }
}

TEST_F(MessageBoxQtTest, OffscreenBoxesTakeTheHeadlessWay) {
  InstallQtMessageBoxPresenter();
  EXPECT_TRUE(MessageBoxIsHeadless());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ShowMessageBox(L"Error : unable to initialize the arm. Check the connection", L"",
                           MB_OK | MB_ICONERROR | MB_TOPMOST),
            IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error : unable to initialize the arm. Check the connection\n");
}

}  // namespace
