// Qt's own texts follow the selected language: the buttons of a message box
// in each of the four languages, a language selected before the application
// exists, and English again.
#include "QtTranslations.h"

#include "AppHost.h"
#include "MessageBoxQt.h"
#include "StringTable.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>

#include <filesystem>

using namespace platform;

namespace {

QString ButtonText(QMessageBox::StandardButton button) {
  const auto box = MakeQtMessageBox({L"text", L"XeltoCore", MB_YESNOCANCEL, nullptr});
  box->addButton(QMessageBox::Retry);
  return box->button(button)->text();
}

TEST(QtTranslations, BoxButtonsFollowTheSelectedLanguage) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  // Selected before there is an application: installed when it is made.
  EXPECT_TRUE(SelectQtTranslations(LANG_FRENCH));
  EnsureApplication();
  EXPECT_EQ(ButtonText(QMessageBox::Yes), "&Oui");
  EXPECT_EQ(ButtonText(QMessageBox::No), "&Non");
  EXPECT_EQ(ButtonText(QMessageBox::Retry), QString::fromUtf8("Réessayer"));

  struct Case {
    unsigned language;
    const char* yes;
    const char* cancel;
  };
  const Case cases[] = {
      {LANG_GERMAN, "&Ja", "Abbrechen"},
      {LANG_JAPANESE, "はい(&Y)", "キャンセル"},
      {LANG_ENGLISH_US, "&Yes", "Cancel"},
      {LANG_FRENCH, "&Oui", "Annuler"},
      {0x0410, "&Yes", "Cancel"},  // Italian: no catalogue, Qt's English
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SelectQtTranslations(c.language)) << c.language;
    EXPECT_EQ(ButtonText(QMessageBox::Yes), QString::fromUtf8(c.yes)) << c.language;
    EXPECT_EQ(ButtonText(QMessageBox::Cancel), QString::fromUtf8(c.cancel)) << c.language;
  }
}

TEST(QtTranslations, EachLanguageWithTextsOfItsOwnHasACatalogue) {
  for (const unsigned language : {LANG_FRENCH, LANG_GERMAN, LANG_JAPANESE})
    EXPECT_TRUE(std::filesystem::is_regular_file(QtTranslationFile(language))) << QtTranslationFile(language);
  EXPECT_TRUE(QtTranslationFile(LANG_ENGLISH_US).empty());
}

}  // namespace
