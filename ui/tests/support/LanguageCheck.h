// The language tests' harness: what a window, a message box or a menu shows,
// and the checks of one language over it. A text fails when it is left in
// English where the language has another (in this program's string table,
// or, for Qt's own texts, in Qt's catalogue of the language, read here on
// its own), when it is wider than its widget (measured with the widget's
// font), or, for a box, when its caption is none of those allowed.
// Headless (QT_QPA_PLATFORM=offscreen); GUI thread only.
#pragma once

#include "MessageBox.h"
#include "WindowTest.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QTranslator>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

class QMenu;
class QWidget;

namespace uitest {

// Selects a language as the kit does: its string table's texts and Qt's own.
void SelectLanguage(unsigned language);

// A text shown, and where: the window's name and the control's id (or the
// widget's class).
struct ShownText {
  QString text;
  std::string where;
};

// Every text a window shows now: its title; the text of each label, button,
// group box, one-line edit and multi-line edit, the current text of each
// drop-down list and the entries of each list, of those shown.
std::vector<ShownText> CollectShownTexts(const QWidget& window);
// The entries of a menu and of its sub-menus.
std::vector<ShownText> CollectMenuTexts(const QMenu& menu);

// The texts of one edit or drop-down list shown in a window that are wider
// than the room inside it: control id, text, the room it needs and the room
// it has (the edit's own font; a multi-line edit, which wraps, is left out).
std::vector<std::string> FieldTextsThatDoNotFit(const QWidget& window);

// The texts of one language: those of the string table and Qt's catalogue.
class LanguageTexts {
 public:
  explicit LanguageTexts(unsigned language);
  unsigned Language() const { return m_language; }
  // The text (or a line of it) is an English text of the string table or of
  // Qt's catalogue whose text in this language is another, and no text of
  // this language.
  bool LeftInEnglish(const QString& text) const;

 private:
  // A set of texts, those with placeholders as patterns.
  struct Texts {
    QSet<QString> plain;
    std::vector<QRegularExpression> formats;
    void Add(const QString& text);
    bool Holds(const QString& text) const;
  };
  bool IsQtEnglish(const QString& line) const;

  unsigned m_language;
  Texts m_english;  // English texts whose text in this language is another
  Texts m_own;      // this language's texts
  std::unique_ptr<QTranslator> m_qt;  // Qt's catalogue, null for English
};

// Fails the running test, naming the window `name`, for each text it shows
// that is left in English or does not fit its widget; saves its picture as
// <name>.png.
void CheckWindowTexts(QWidget& window, const LanguageTexts& texts, const std::string& name);
// The same for a menu's entries (left in English only: a menu is as wide as
// its entries).
void CheckMenuTexts(const QMenu& menu, const LanguageTexts& texts, const std::string& name);

// Builds the box of a request as the Qt presenter shows it and checks it as
// a window, with its caption among `captions`; saves its picture as
// <name>.png when `name` is not empty.
void CheckMessageBox(const platform::MessageBoxRequest& request, const LanguageTexts& texts,
                     const std::vector<std::wstring>& captions, const std::string& name);

// One language's run over the windows: its texts, each window checked
// under the name <window>_<language> (<window>_large_<language> at the
// larger font), and the templates whose windows were checked.
class LanguageWindows {
 public:
  explicit LanguageWindows(const Language& language);
  const LanguageTexts& Texts() const { return m_texts; }
  std::string Name(const std::string& window) const;
  // Checks a window of the layer, shown at the size it opens with.
  void Check(const ui::TemplateDialog& dialog, const std::string& window);
  // Runs `check` with the application's font and again with one a third
  // larger, as a screen of 128 dots per inch shows it.
  void AtEachFontSize(const std::function<void()>& check);
  // Fails the running test for each registered template not checked.
  void ExpectEveryTemplateChecked() const;

 private:
  const Language& m_language;
  LanguageTexts m_texts;
  std::set<unsigned> m_checked;
  std::string m_suffix;  // of the names at the font in use
};

// Answers every box shown while it lives (the default button) after checking
// it as CheckMessageBox does; saves the picture of the first box of each
// button set and of every box that fails.
class BoxChecker {
 public:
  BoxChecker(const LanguageTexts& texts, std::vector<std::wstring> captions, std::string prefix);
  std::size_t Count() const { return m_boxes.Shown().size(); }

 private:
  void Check(const platform::MessageBoxRequest& request);

  const LanguageTexts& m_texts;
  std::vector<std::wstring> m_captions;
  std::string m_prefix;
  std::unordered_set<unsigned> m_pictured;  // the button sets pictured
  platform::ScriptedMessageBoxResponder m_boxes;
};

// The string ids of this program's table that no registered template shows:
// the texts of boxes, status fields and menus.
std::vector<unsigned> StringIdsOutsideTemplates();
// The text of a string id in the current language, each placeholder filled
// with a long value of its kind (a 10-digit number, a long path...).
std::wstring FilledText(unsigned id);
// The flags of the n-th of a series of boxes: each button set and icon in
// turn.
unsigned NthBoxFlags(std::size_t n);

}  // namespace uitest
