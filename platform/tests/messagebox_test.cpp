/*
 * Tests how message boxes are answered in this process: the default button chosen from the flags,
 * the headless path that prints "caption: text" to standard error and returns that default, a
 * presenter callback used when a screen exists, a never-block switch that forces the headless
 * path, an environment variable that shows offscreen boxes, nested scripted responders that record
 * boxes, and the app name used as the caption when none is given. These switches are process-wide,
 * so the fixture resets them after each test.
 */
#include "MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

namespace {

// Restores the process-wide switches a test changes.
class MessageBoxTest : public ::testing::Test {
 protected:
  // Resets the presenter, the never-block switch, the app name and both environment variables, so
  // that no test depends on what ran before it.
  void TearDown() override {
    SetMessageBoxPresenter({});
    SetMessageBoxNeverBlock(false);
    SetMessageBoxAppName(L"");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("XELTO_SHOW_OFFSCREEN_BOXES");
  }
};

TEST_F(MessageBoxTest, DefaultButtonOfEachBoxType) {
  // Flags are printed in hex on failure, to match how the MB_ constants are composed.
  struct Case { unsigned flags; int answer; };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_ICONQUESTION, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first one
      {MB_RETRYCANCEL | MB_TOPMOST, IDRETRY},
      {0x9, IDOK},                         // unknown button set
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultMessageBoxAnswer(c.flags), c.answer) << std::hex << c.flags;
  // Buttons are listed in on-screen order; the DEFBUTTON flag selects an index in this list, and
  // an index past its end falls back to the first button.
  EXPECT_EQ(MessageBoxButtons(MB_YESNOCANCEL), (std::vector<int>{IDYES, IDNO, IDCANCEL}));
}

// With the offscreen platform the box counts as headless, so the presenter is bypassed even though
// one is set.
TEST_F(MessageBoxTest, HeadlessWritesToStandardErrorAndAnswersTheDefault) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  bool presenterCalled = false;
  SetMessageBoxPresenter([&](const MessageBoxRequest&) -> std::optional<int> {
    presenterCalled = true;
    return IDCANCEL;
  });
  EXPECT_TRUE(MessageBoxIsHeadless());
  ::testing::internal::CaptureStderr();
  const int answer = ShowMessageBox(L"File caf\u00e9.cal is not valid.", L"E.C.U Message",
                                    MB_YESNO | MB_DEFBUTTON2);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, IDNO);
  EXPECT_FALSE(presenterCalled);
  // Headless output is the caption, a colon and the text in UTF-8, and the answer is the default:
  // IDNO from MB_DEFBUTTON2 on YESNO.
  EXPECT_EQ(err, "E.C.U Message: File caf\xc3\xa9.cal is not valid.\n");
}

// The xcb platform together with a DISPLAY makes a screen available, so the presenter's answer is
// returned.
TEST_F(MessageBoxTest, PresenterAnswersWhenAScreenExistsUnlessNeverBlock) {
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::setenv("DISPLAY", ":99", 1);
  std::wstring seen;
  SetMessageBoxPresenter([&](const MessageBoxRequest& r) -> std::optional<int> {
    seen = r.caption + L"|" + r.text;
    return IDRETRY;
  });
  EXPECT_FALSE(MessageBoxIsHeadless());
  EXPECT_EQ(ShowMessageBox(L"text", L"caption", MB_RETRYCANCEL | MB_DEFBUTTON2), IDRETRY);
  EXPECT_EQ(seen, L"caption|text");

  // A server never waits for a person.
  SetMessageBoxNeverBlock(true);
  seen.clear();
  ::testing::internal::CaptureStderr();
  // With never-block the presenter is skipped, and an empty caption prints only the text; IDCANCEL
  // is the second button of RETRYCANCEL.
  EXPECT_EQ(ShowMessageBox(L"text", L"", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "text\n");
  EXPECT_TRUE(seen.empty());
  SetMessageBoxNeverBlock(false);

  // A presenter that cannot show the box here leaves it to the headless way.
  SetMessageBoxPresenter([](const MessageBoxRequest&) -> std::optional<int> { return std::nullopt; });
  ::testing::internal::CaptureStderr();
  // A presenter that returns nullopt falls back to the headless path, which gives the OKCANCEL
  // default IDOK.
  EXPECT_EQ(ShowMessageBox(L"t", L"c", MB_OKCANCEL), IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "c: t\n");
  ::unsetenv("DISPLAY");
}

// Tests that answer boxes as a person does have them shown offscreen.
TEST_F(MessageBoxTest, OffscreenBoxesAreShownWhenTheEnvironmentAsks) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  SetMessageBoxPresenter([](const MessageBoxRequest&) -> std::optional<int> { return IDNO; });
  // Only the value "1" enables offscreen boxes; "0", an empty value and "yes" all stay headless.
  for (const char* value : {"0", "", "yes"}) {
    ::setenv("XELTO_SHOW_OFFSCREEN_BOXES", value, 1);
    EXPECT_TRUE(MessageBoxIsHeadless()) << value;
  }
  ::setenv("XELTO_SHOW_OFFSCREEN_BOXES", "1", 1);
  EXPECT_FALSE(MessageBoxIsHeadless());
  EXPECT_EQ(ShowMessageBox(L"Save?", L"", MB_YESNO), IDNO);
  SetMessageBoxNeverBlock(true);
  // Never-block overrides the environment variable.
  EXPECT_TRUE(MessageBoxIsHeadless()) << "a server never waits for a person";
}

TEST_F(MessageBoxTest, ScriptedResponderRecordsAndAnswersAndNests) {
  int dummyOwner = 0;
  ScriptedMessageBoxResponder outer({IDNO});
  EXPECT_EQ(ShowMessageBox(L"first", L"", MB_YESNO, &dummyOwner), IDNO);
  {
    // While the inner responder is alive it takes every box; the outer one records none of the
    // three calls below.
    ScriptedMessageBoxResponder inner({IDCANCEL, IDRETRY});
    EXPECT_EQ(ShowMessageBox(L"a", L"c", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(ShowMessageBox(L"b", L"c", MB_RETRYCANCEL), IDRETRY);
    // Once the queue is empty, the responder answers with the default for the flags: the second
    // button, IDNO.
    EXPECT_EQ(ShowMessageBox(L"c", L"c", MB_YESNO | MB_DEFBUTTON2), IDNO);  // queue empty: default
    ASSERT_EQ(inner.Shown().size(), 3u);
    EXPECT_EQ(inner.Shown()[1].text, L"b");
  }
  // The outer responder is active again after the inner one is destroyed, and it takes answers
  // queued later.
  outer.QueueAnswer(IDYES);
  EXPECT_EQ(ShowMessageBox(L"second", L"cap", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST), IDYES);
  const auto shown = outer.Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, L"first");
  EXPECT_EQ(shown[0].owner, &dummyOwner);
  EXPECT_EQ(shown[1].caption, L"cap");
  EXPECT_EQ(shown[1].flags, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
}

// Shown records the caption after the app name is filled in: empty before SetMessageBoxAppName,
// the app name afterwards, and an explicit caption is kept.
TEST_F(MessageBoxTest, ABoxWithoutCaptionShowsTheAppName) {
  ScriptedMessageBoxResponder boxes;
  ShowMessageBox(L"before", L"", MB_OK);
  SetMessageBoxAppName(L"XeltoCore");
  ShowMessageBox(L"without", L"", MB_OK);
  ShowMessageBox(L"with", L"E.C.U Message", MB_OK);
  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].caption, L"");
  EXPECT_EQ(shown[1].caption, L"XeltoCore");
  EXPECT_EQ(shown[2].caption, L"E.C.U Message");
}

}  // namespace
