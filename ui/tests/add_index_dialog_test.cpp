// The index dialog "Create a new index" (template 2006), driven through its
// controls in its modal loop; it survives its window going while its boxes
// wait.
#include "CQV_DialogAddIndex.h"
#include "MessageBox.h"
#include "StringTable.h"
#include "WindowEnds.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>

#include <string>

namespace {

using platform::IDCANCEL;
using platform::IDOK;

// Each test builds the dialog, scripts what a user does inside its modal loop, and checks both the
// answer and the boxes it showed.
class AddIndexDialog : public ::testing::Test {
 protected:
  // The Qt application must exist before any dialog is made.
  void SetUp() override { uitest::EnsureApplication(); }
  // Tests that switch the language must not leave it switched for the tests after them.
  void TearDown() override { platform::SetLanguage(platform::LANG_ENGLISH_US); }

  // Fills the three texts and presses OK; the dialog's answer stays for the
  // caller to check.
  static uitest::ModalScript::Step FillAndOk(QString name, QString a, QString b) {
    // The texts are captured by value, so the step stays valid after FillAndOk returns, when the
    // script runs it later inside DoModal.
    return [=](ui::TemplateDialog& d) {
      uitest::Type(d, CQV_DialogAddIndex::kNameEdit, name);
      uitest::Type(d, CQV_DialogAddIndex::kAngleAEdit, a);
      uitest::Type(d, CQV_DialogAddIndex::kAngleBEdit, b);
      uitest::Click(d, IDOK);
    };
  }

  // Declared before the dialog, so it is constructed first and destroyed last. Tests read Shown()
  // to see which boxes the dialog raised.
  platform::ScriptedMessageBoxResponder m_boxes;
  CQV_DialogAddIndex m_dialog;
};

TEST_F(AddIndexDialog, OkWithANameAndAnglesReturnsThem) {
  // The script is set up before DoModal, and its step runs once the dialog's loop is up.
  uitest::ModalScript script({FillAndOk(QStringLiteral("Head 2"), QStringLiteral("-12.5"), QStringLiteral("90"))});
  EXPECT_EQ(m_dialog.DoModal(), IDOK);
  EXPECT_EQ(m_dialog.GetName(), L"Head 2");
  EXPECT_FLOAT_EQ(m_dialog.GetA(), -12.5f);
  EXPECT_FLOAT_EQ(m_dialog.GetB(), 90.0f);
  EXPECT_FLOAT_EQ(m_dialog.GetC(), 0.0f);  // C stays disabled and empty
  EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(AddIndexDialog, OkIsEnabledOnlyWhileNameAAndBAreFilled) {
  // The OK state is recorded once before any typing and then after each edit. This shows OK turns
  // on only when name, A and B are all filled, and turns off again when the name is cleared.
  std::vector<bool> enabled;
  uitest::ModalScript script({[&](ui::TemplateDialog& d) {
    enabled.push_back(d.IsItemEnabled(IDOK));
    uitest::Type(d, CQV_DialogAddIndex::kNameEdit, QStringLiteral("X"));
    enabled.push_back(d.IsItemEnabled(IDOK));
    uitest::Type(d, CQV_DialogAddIndex::kAngleAEdit, QStringLiteral("1"));
    enabled.push_back(d.IsItemEnabled(IDOK));
    uitest::Type(d, CQV_DialogAddIndex::kAngleBEdit, QStringLiteral("2"));
    enabled.push_back(d.IsItemEnabled(IDOK));
    EXPECT_FALSE(d.IsItemEnabled(CQV_DialogAddIndex::kAngleCEdit));
    uitest::Type(d, CQV_DialogAddIndex::kNameEdit, QString());
    enabled.push_back(d.IsItemEnabled(IDOK));
    // Neither a click on the disabled OK nor Return through the default button may close the
    // dialog; IsWindow checks that.
    uitest::Click(d, IDOK);  // disabled: nothing
    uitest::PressKey(d.GetWindow(), Qt::Key_Return);  // nor through the default button
    EXPECT_TRUE(d.IsWindow());
    uitest::Click(d, IDCANCEL);
  }});
  EXPECT_EQ(m_dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, true, false}));
}

// Typed texts must not reach the results when the dialog is cancelled: the name stays empty and A
// stays 0.
TEST_F(AddIndexDialog, CancelReturnsNothing) {
  uitest::ModalScript script({[](ui::TemplateDialog& d) {
    uitest::Type(d, CQV_DialogAddIndex::kNameEdit, QStringLiteral("Kept?"));
    uitest::Type(d, CQV_DialogAddIndex::kAngleAEdit, QStringLiteral("5"));
    uitest::Click(d, IDCANCEL);
  }});
  EXPECT_EQ(m_dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(m_dialog.GetName(), L"");
  EXPECT_FLOAT_EQ(m_dialog.GetA(), 0.0f);
}

// An angle is one decimal number a float holds; a text the decimal parser
// would read only in part ("1.5.7" as 1.5, "-" as 0) is refused like any
// other text that is no number.
TEST_F(AddIndexDialog, AnglesAreReadAsWholeDecimalNumbers) {
  const struct {
    QString typed;
    float value;
  } taken[] = {
      {QStringLiteral("-45"), -45.0f},
      {QStringLiteral("0.25"), 0.25f},
      {QStringLiteral(".5"), 0.5f},
      {QStringLiteral("3."), 3.0f},
  };
  // A new dialog for each case keeps one case's text from carrying into the next.
  for (const auto& c : taken) {
    CQV_DialogAddIndex dialog;
    uitest::ModalScript script({FillAndOk(QStringLiteral("I"), c.typed, QStringLiteral("0"))});
    EXPECT_EQ(dialog.DoModal(), IDOK) << c.typed.toStdString();
    EXPECT_FLOAT_EQ(dialog.GetA(), c.value) << c.typed.toStdString();
  }
  // These texts are refused. "4e38" and the 41-digit number lie beyond the largest float (about
  // 3.4e38); "." and "-" hold no digits; "1.5.7" would be read only in part.
  for (const QString& typed : {QStringLiteral("1.5.7"), QStringLiteral("-"), QStringLiteral("."),
                               QStringLiteral("4e38"), QStringLiteral("99999999999999999999999999999999999999999")}) {
    // A fresh responder for each case, so Shown() counts only this case's box.
    platform::ScriptedMessageBoxResponder boxes;
    CQV_DialogAddIndex dialog;
    bool stayedOpen = false;
    uitest::ModalScript script({[&](ui::TemplateDialog& d) {
      // The filling step is called directly inside this step, so the test can check that the
      // window stayed open before cancelling.
      FillAndOk(QStringLiteral("I"), typed, QStringLiteral("0"))(d);
      stayedOpen = d.IsWindow();
      uitest::Click(d, IDCANCEL);
    }});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << typed.toStdString();
    EXPECT_TRUE(stayedOpen) << typed.toStdString();
    ASSERT_EQ(boxes.Shown().size(), 1u) << typed.toStdString();
    EXPECT_EQ(boxes.Shown()[0].text, typed.toStdWString() + L" is not a valid number");
  }
}

// After the refusal, the field still holds "12,5". Retyping it with a point is then accepted, and
// only the first box was shown.
TEST_F(AddIndexDialog, AnAngleWithADecimalCommaIsRefusedWithMessage670) {
  std::wstring textAfterRefusal;
  uitest::ModalScript script({[&](ui::TemplateDialog& d) {
    FillAndOk(QStringLiteral("I1"), QStringLiteral("12,5"), QStringLiteral("3"))(d);
    EXPECT_TRUE(d.IsWindow());  // stays open with its texts
    textAfterRefusal = d.GetItemText(CQV_DialogAddIndex::kAngleAEdit);
    uitest::Type(d, CQV_DialogAddIndex::kAngleAEdit, QStringLiteral("12.5"));
    uitest::Click(d, IDOK);
  }});
  EXPECT_EQ(m_dialog.DoModal(), IDOK);
  ASSERT_EQ(m_boxes.Shown().size(), 1u);
  EXPECT_EQ(m_boxes.Shown()[0].text, L"12,5 is not a valid number");
  EXPECT_EQ(textAfterRefusal, L"12,5");
  EXPECT_FLOAT_EQ(m_dialog.GetA(), 12.5f);
}

TEST_F(AddIndexDialog, UnsafeNamesAreRefusedWithTheirMessage) {
  const QString names[] = {QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                           QStringLiteral("..\\up"), QStringLiteral("tab\there"), QStringLiteral("bell\x07")};
  for (const QString& name : names) {
    platform::ScriptedMessageBoxResponder boxes;
    CQV_DialogAddIndex dialog;
    bool stayedOpen = false;
    uitest::ModalScript script({[&](ui::TemplateDialog& d) {
      // Set as a paste would (control characters cannot be typed).
      d.SetItemText(CQV_DialogAddIndex::kNameEdit, name.toStdWString());
      uitest::Type(d, CQV_DialogAddIndex::kAngleAEdit, QStringLiteral("1"));
      uitest::Type(d, CQV_DialogAddIndex::kAngleBEdit, QStringLiteral("2"));
      uitest::Click(d, IDOK);
      stayedOpen = d.IsWindow();
      uitest::Click(d, IDCANCEL);
    }});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << name.toStdString();
    EXPECT_TRUE(stayedOpen) << name.toStdString();
    ASSERT_EQ(boxes.Shown().size(), 1u) << name.toStdString();
    const std::wstring expected = L"The index name \"" + name.toStdWString() + L"\" cannot be used";
    // rfind at position 0 checks only that the message starts with the expected text; more may
    // follow it.
    EXPECT_EQ(boxes.Shown()[0].text.rfind(expected, 0), 0u) << name.toStdString();
    // A refused name leaves no result behind, even though the text was in the field.
    EXPECT_EQ(dialog.GetName(), L"");
  }
}

// These names are checked without a window, through the static test alone. Leading or repeated
// dots are fine unless the whole name is "." or "..". Separators and control characters are
// refused.
TEST_F(AddIndexDialog, UsableNamesAreThoseThatStayOneFileNamePart) {
  const struct {
    const wchar_t* name;
    bool usable;
  } cases[] = {
      {L"Index 1", true}, {L"Tête_A.2", true}, {L"...", true}, {L".hidden", true},
      {L"", false},       {L".", false},       {L"..", false}, {L"a/b", false},
      {L"a\\b", false},   {L"a\nb", false},    {L"\x7f", false},
  };
  // The wide name is streamed into the failure message so the failing case can be identified.
  for (const auto& c : cases) EXPECT_EQ(CQV_DialogAddIndex::IsUsableIndexName(c.name), c.usable) << c.name;
}

TEST_F(AddIndexDialog, ShowsItsTemplateInTheLanguageAndSavesAScreenshot) {
  platform::SetLanguage(platform::LANG_GERMAN);
  {
    uitest::ModalScript german({[](ui::TemplateDialog& d) {
    EXPECT_EQ(d.GetWindow()->windowTitle(), QStringLiteral("Neuen Index anlegen"));
    EXPECT_EQ(d.GetItemText(IDCANCEL), L"Abbrechen");
    uitest::Type(d, CQV_DialogAddIndex::kNameEdit, QStringLiteral("Index 3"));
    uitest::Type(d, CQV_DialogAddIndex::kAngleAEdit, QStringLiteral("30"));
    uitest::Type(d, CQV_DialogAddIndex::kAngleBEdit, QStringLiteral("-15"));
    uitest::Screenshot(d, "add_index_dialog_de");
    uitest::Click(d, IDCANCEL);
  }});
    // The answer is not checked; this part checks only the translated texts and the screenshot.
    m_dialog.DoModal();
  }
  platform::SetLanguage(platform::LANG_ENGLISH_US);
  uitest::ModalScript english({[](ui::TemplateDialog& d) {
    EXPECT_EQ(d.GetWindow()->windowTitle(), QStringLiteral("Create a new index"));
    uitest::Type(d, CQV_DialogAddIndex::kNameEdit, QStringLiteral("Index 3"));
    uitest::Type(d, CQV_DialogAddIndex::kAngleAEdit, QStringLiteral("30"));
    uitest::Type(d, CQV_DialogAddIndex::kAngleBEdit, QStringLiteral("-15"));
    // Screenshot returns the file it wrote, and the test checks that the file exists.
    const auto path = uitest::Screenshot(d, "add_index_dialog");
    EXPECT_TRUE(std::filesystem::exists(path));
    uitest::Click(d, IDCANCEL);
  }});
  m_dialog.DoModal();
}

// A person closing the dialog (Escape, the close box) or its owner's host
// destroying its window while the box of a refused angle or name waits: OK
// ends there, the loop answers Cancel and no result is kept. (The core's end
// takes the dialog's parent window, the host's destruction.)
TEST_F(AddIndexDialog, TheDialogMayGoWhileItsBoxesWait) {
  const struct {
    const char* name;
    QString indexName;
    QString a;
  } waits[] = {{"the box of a refused angle", QStringLiteral("I1"), QStringLiteral("12,5")},
               {"the box of a refused name", QStringLiteral("a/b"), QStringLiteral("1")}};
  const uitest::WindowEnd ways[] = {uitest::WindowEnd::Escape, uitest::WindowEnd::CloseBox,
                                    uitest::WindowEnd::HostDestroys};
  // Two kinds of refusal times three ways of ending the window gives six runs, each traced by its
  // own label.
  for (const auto& at : waits) {
    for (uitest::WindowEnd way : ways) {
      SCOPED_TRACE(std::string(at.name) + ", " + uitest::WindowEndName(way));
      CQV_DialogAddIndex dialog;
      platform::ScriptedMessageBoxResponder boxes;
      // The window is ended while the refusal box is still up, before OK's handling can continue.
      boxes.WhileShown([&](const platform::MessageBoxRequest&) { uitest::EndWindow(way, dialog.GetWindow(), nullptr); });
      uitest::ModalScript script({[&](ui::TemplateDialog& d) {
        d.SetItemText(CQV_DialogAddIndex::kNameEdit, at.indexName.toStdWString());
        uitest::Type(d, CQV_DialogAddIndex::kAngleAEdit, at.a);
        uitest::Type(d, CQV_DialogAddIndex::kAngleBEdit, QStringLiteral("2"));
        uitest::Click(d, IDOK);
      }});
      // However the window ends, the loop answers Cancel, only the one box was shown, and no name
      // is kept.
      EXPECT_EQ(dialog.DoModal(), IDCANCEL);
      EXPECT_EQ(boxes.Shown().size(), 1u);
      EXPECT_FALSE(dialog.IsWindow());
      EXPECT_EQ(dialog.GetName(), L"");
      // Objects scheduled with deleteLater are deleted before the next run, so no destroyed window
      // lingers into it.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}

}  // namespace
