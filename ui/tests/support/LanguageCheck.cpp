/*
 * Checks that the windows, menus and message boxes shown in a language leave no text in English
 * and that texts fit their controls. LanguageTexts collects, from every registered string whose
 * translation differs from its English text, an English set and an own-language set, with patterns
 * for texts holding printf placeholders; it also loads Qt's catalogue for the language.
 * LeftInEnglish tests each line a widget shows against these. LanguageWindows checks dialogs at
 * two font sizes and records the templates it saw, and BoxChecker checks each message box as it is
 * shown.
 */
#include "LanguageCheck.h"

#include "DialogTemplate.h"
#include "MessageBoxQt.h"
#include "QtTranslations.h"
#include "StringTable.h"
#include "TestOutput.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextEdit>

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace uitest {

// A missing Qt catalogue is reported as a non-fatal failure; the language stays selected.
void SelectLanguage(unsigned language) {
  platform::SetLanguage(language);
  EXPECT_TRUE(platform::SelectQtTranslations(language)) << "Qt's catalogue of language " << language;
}

namespace {

// toStdString yields UTF-8.
std::string Utf8(const QString& text) { return text.toStdString(); }

// The widget's control id, else its class.
std::string Where(const QWidget& widget) {
  // Object names starting with "qt_" belong to Qt's own widgets, so the class name is used for
  // them.
  const QString name = widget.objectName();
  return name.isEmpty() || name.startsWith(QLatin1String("qt_")) ? widget.metaObject()->className()
                                                                  : "control " + Utf8(name);
}

void AddText(std::vector<ShownText>& texts, const QString& text, const std::string& where) {
  // Blank or whitespace-only texts are skipped.
  if (!text.trimmed().isEmpty()) texts.push_back({text, where});
}

// The texts of one shown widget.
void CollectOne(const QWidget& widget, std::vector<ShownText>& texts) {
  const std::string where = Where(widget);
  // The first cast that succeeds decides: one text per widget (a combo's current entry only),
  // except list widgets, which give one per entry labelled with its index.
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) return AddText(texts, label->text(), where);
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) return AddText(texts, button->text(), where);
  if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) return AddText(texts, group->title(), where);
  if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) return AddText(texts, edit->text(), where);
  if (const auto* edit = qobject_cast<const QPlainTextEdit*>(&widget))
    return AddText(texts, edit->toPlainText(), where);
  if (const auto* edit = qobject_cast<const QTextEdit*>(&widget)) return AddText(texts, edit->toPlainText(), where);
  if (const auto* combo = qobject_cast<const QComboBox*>(&widget)) return AddText(texts, combo->currentText(), where);
  if (const auto* list = qobject_cast<const QListWidget*>(&widget))
    for (int i = 0; i < list->count(); ++i) AddText(texts, list->item(i)->text(), where + " entry " + std::to_string(i));
}

// The room inside a one-line edit for its text, as QLineEdit lays it out:
// its contents less the text margins and 2 pixels each side.
int EditRoom(const QLineEdit& edit) {
  QStyleOptionFrame option;
  option.initFrom(&edit);
  option.rect = edit.rect();
  // The frame width comes from the style only for a framed edit, as QLineEdit computes it.
  option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  option.features = QStyleOptionFrame::None;
  const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
  // A contents rectangle 100 wide with no text margins leaves 96.
  return contents.marginsRemoved(edit.textMargins()).width() - 2 * 2;
}

// The width a one-line edit's text takes: its advance, the cursor's pixel
// and the font's overhang on the right.
int EditNeeds(const QLineEdit& edit) {
  const QFontMetrics metrics(edit.font());
  // A negative minRightBearing means glyphs overhang the advance: advance 90 with bearing -2 needs
  // 93.
  return metrics.horizontalAdvance(edit.text()) + 1 + std::max(0, -metrics.minRightBearing());
}

// The room for a drop-down list's current text: its edit field less a
// pixel each side.
int ComboRoom(const QComboBox& combo) {
  QStyleOptionComboBox option;
  option.initFrom(&combo);
  option.editable = combo.isEditable();
  option.frame = combo.hasFrame();
  option.currentText = combo.currentText();
  option.subControls = QStyle::SC_All;
  // The edit-field sub-rectangle of the combo less one pixel each side.
  return combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo).width() - 2;
}

// Reads, for example, control 12 "Text" needs 93, has 80.
std::string Misfit(const QWidget& control, const QString& text, int needs, int has) {
  return Where(control) + " \"" + Utf8(text) + "\" needs " + std::to_string(needs) + ", has " + std::to_string(has);
}

// Separators are skipped, and submenus recurse with their path added, such as "menu > File".
void CollectMenu(const QMenu& menu, const std::string& where, std::vector<ShownText>& texts) {
  for (const QAction* action : menu.actions()) {
    if (action->isSeparator()) continue;
    AddText(texts, action->text(), where);
    if (const QMenu* popup = action->menu()) CollectMenu(*popup, where + " > " + Utf8(action->text()), texts);
  }
}

// The placeholders of a printf-like text.
const QRegularExpression& Placeholder() {
  // Matches flags, width, precision, length modifiers (including I64 and I32) and a conversion
  // letter.
  static const QRegularExpression placeholder(
      QStringLiteral(R"(%[-+ 0#]*(\*|\d+)?(\.(\*|\d+))?(hh|h|ll|l|L|z|j|t|I64|I32)?[diuxXocsSfFeEgG])"));
  return placeholder;
}

// A text with placeholders as a pattern matching it filled; none for a
// text without placeholders or with fewer than three letters of its own.
std::optional<QRegularExpression> FormatPattern(const QString& text) {
  QString format = text;
  // "%%" is swapped for a control character so it is not taken as a placeholder; literal turns it
  // back into a plain "%".
  format.replace(QLatin1String("%%"), QString(QChar(0x1)));
  if (!format.contains(Placeholder())) return std::nullopt;
  QString pattern = QStringLiteral("^");
  int letters = 0;
  qsizetype at = 0;
  const auto literal = [&](qsizetype from, qsizetype to) {
    QString part = format.mid(from, to - from);
    part.replace(QChar(0x1), QLatin1Char('%'));
    letters += static_cast<int>(std::count_if(part.begin(), part.end(), [](QChar c) { return c.isLetter(); }));
    // Literal parts are escaped, and only their letters count toward the three; each placeholder
    // becomes ".*".
    pattern += QRegularExpression::escape(part);
  };
  for (auto matches = Placeholder().globalMatch(format); matches.hasNext();) {
    const QRegularExpressionMatch match = matches.next();
    literal(at, match.capturedStart());
    pattern += QStringLiteral(".*");
    at = match.capturedEnd();
  }
  literal(at, format.size());
  // A pattern with under three letters of its own, such as one for "%s: %d", would match almost
  // any text, so none is made.
  if (letters < 3) return std::nullopt;
  // Dot matches newlines, so filled values spanning lines still match; "File %s not found" matches
  // "File a.txt not found".
  return QRegularExpression(pattern + QStringLiteral("$"), QRegularExpression::DotMatchesEverythingOption);
}

// The candidates a shown text is compared as: itself, a menu entry without
// its shortcut, and each of its lines.
QStringList Candidates(const QString& text) {
  // "Open\tCtrl+O" adds "Open"; a multi-line text adds each non-blank line with carriage returns
  // removed.
  QStringList candidates{text};
  if (text.contains(QLatin1Char('\t'))) candidates << text.section(QLatin1Char('\t'), 0, 0);
  if (text.contains(QLatin1Char('\n')))
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      line.remove(QLatin1Char('\r'));
      if (!line.trimmed().isEmpty()) candidates << line;
    }
  return candidates;
}

QLocale LocaleOf(unsigned language) {
  switch (language) {
    case platform::LANG_FRENCH: return QLocale(QLocale::French, QLocale::France);
    case platform::LANG_GERMAN: return QLocale(QLocale::German, QLocale::Germany);
    case platform::LANG_JAPANESE: return QLocale(QLocale::Japanese, QLocale::Japan);
    // Any other language falls back to US English.
    default: return QLocale(QLocale::English, QLocale::UnitedStates);
  }
}

// The classes whose texts Qt's catalogue holds, for the windows Qt makes.
constexpr std::array kQtContexts = {"QPlatformTheme", "QColorDialog",       "QMessageBox",
                                    "QDialogButtonBox", "QLineEdit",        "QWidgetTextControl",
                                    "QFileDialog",    "QInputDialog",       "QUnicodeControlCharacterMenu"};

// Fails the running test for the texts of a shown window that are left in
// English or do not fit.
void CheckTexts(const QWidget& window, const LanguageTexts& texts, const std::string& name) {
  // Failures are non-fatal, so every unfit or English text of the window is listed.
  for (const ShownText& shown : CollectShownTexts(window))
    if (texts.LeftInEnglish(shown.text))
      ADD_FAILURE() << name << ": " << shown.where << " \"" << Utf8(shown.text) << "\" is left in English";
  for (const std::string& misfit : TextsThatDoNotFit(window)) ADD_FAILURE() << name << ": " << misfit;
  for (const std::string& misfit : FieldTextsThatDoNotFit(window)) ADD_FAILURE() << name << ": " << misfit;
}

// The number of results recorded so far in the running test, used to notice new failures.
int FailureCount() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

}  // namespace

std::vector<ShownText> CollectShownTexts(const QWidget& window) {
  std::vector<ShownText> texts;
  // findChildren searches the whole tree; only children visible relative to the window are read.
  AddText(texts, window.windowTitle(), "title");
  for (const QWidget* widget : window.findChildren<QWidget*>())
    if (widget->isVisibleTo(&window)) CollectOne(*widget, texts);
  return texts;
}

std::vector<ShownText> CollectMenuTexts(const QMenu& menu) {
  std::vector<ShownText> texts;
  CollectMenu(menu, "menu", texts);
  return texts;
}

std::vector<std::string> FieldTextsThatDoNotFit(const QWidget& window) {
  std::vector<std::string> misfits;
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(&window)) continue;
    // Empty edits are skipped. An editable combo is skipped below, because its inner line edit is
    // itself a child and is checked as an edit.
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
      const int needs = EditNeeds(*edit);
      const int has = EditRoom(*edit);
      if (!edit->text().isEmpty() && needs > has) misfits.push_back(Misfit(*edit, edit->text(), needs, has));
    } else if (const auto* combo = qobject_cast<const QComboBox*>(widget); combo != nullptr && !combo->isEditable()) {
      // Combos get no cursor or overhang allowance, only the text's advance.
      const int needs = QFontMetrics(combo->font()).horizontalAdvance(combo->currentText());
      const int has = ComboRoom(*combo);
      if (needs > has) misfits.push_back(Misfit(*combo, combo->currentText(), needs, has));
    }
  }
  return misfits;
}

void LanguageTexts::Texts::Add(const QString& text) {
  // Every text goes into the plain set; one with placeholders also gets a pattern.
  if (const std::optional<QRegularExpression> pattern = FormatPattern(text)) formats.push_back(*pattern);
  plain.insert(text);
}

bool LanguageTexts::Texts::Holds(const QString& text) const {
  // Held when the text is exactly one of the set's texts, or fills one of its patterns.
  return plain.contains(text) ||
         std::any_of(formats.begin(), formats.end(), [&](const QRegularExpression& f) { return f.match(text).hasMatch(); });
}

LanguageTexts::LanguageTexts(unsigned language) : m_language(language) {
  for (const unsigned id : platform::RegisteredStringIds()) {
    const QString english = QString::fromStdWString(platform::LoadString(id, platform::LANG_ENGLISH_US));
    const QString own = QString::fromStdWString(platform::LoadString(id, language));
    // Strings identical in both languages join neither set, so they are never flagged.
    if (own == english) continue;
    m_english.Add(english);
    m_own.Add(own);
  }
  // English needs no Qt catalogue; without one IsQtEnglish is always false.
  if (language == platform::LANG_ENGLISH_US) return;
  m_qt = std::make_unique<QTranslator>();
  // If loading fails the failure is reported, and lookups in the empty translator find nothing.
  EXPECT_TRUE(m_qt->load(LocaleOf(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      << "Qt's catalogue of language " << language;
}

// A line counts as Qt's English when any listed context translates it into something different.
bool LanguageTexts::IsQtEnglish(const QString& line) const {
  if (!m_qt) return false;
  const QByteArray source = line.toUtf8();
  return std::any_of(kQtContexts.begin(), kQtContexts.end(), [&](const char* context) {
    const QString translated = m_qt->translate(context, source.constData());
    return !translated.isEmpty() && translated != line;
  });
}

bool LanguageTexts::LeftInEnglish(const QString& text) const {
  const QStringList candidates = Candidates(text);
  return std::any_of(candidates.begin(), candidates.end(), [&](const QString& line) {
    // A line is flagged only if it is English and no own-language text holds it, so a translation
    // that happens to equal some other English string passes.
    return (m_english.Holds(line) || IsQtEnglish(line)) && !m_own.Holds(line);
  });
}

void CheckWindowTexts(QWidget& window, const LanguageTexts& texts, const std::string& name) {
  // The picture is saved before checking, so it exists even when checks fail.
  SavePicture(window.grab().toImage(), name);
  CheckTexts(window, texts, name);
}

void CheckMenuTexts(const QMenu& menu, const LanguageTexts& texts, const std::string& name) {
  for (const ShownText& shown : CollectMenuTexts(menu))
    if (texts.LeftInEnglish(shown.text))
      ADD_FAILURE() << name << ": " << shown.where << " \"" << Utf8(shown.text) << "\" is left in English";
}

LanguageWindows::LanguageWindows(const Language& language) : m_language(language), m_texts(language.id) {}

std::string LanguageWindows::Name(const std::string& window) const {
  // The window name, then "_large" during the large-font pass, then "_" and the language's name.
  return window + m_suffix + "_" + m_language.name;
}

void LanguageWindows::Check(const ui::TemplateDialog& dialog, const std::string& window) {
  QDialog* shown = dialog.GetWindow();
  ASSERT_NE(shown, nullptr) << window;
  // Shown and given one event pass so the layout is settled before texts are measured; a null
  // window fails and nothing is recorded.
  shown->show();
  QApplication::processEvents();
  CheckWindowTexts(*shown, m_texts, Name(window));
  m_checked.insert(dialog.GetTemplateId());
}

void LanguageWindows::AtEachFontSize(const std::function<void()>& check) {
  const QFont font = QApplication::font();
  m_suffix.clear();
  check();
  QFont large = font;
  // The second pass uses a font four thirds as large, so 9 points becomes 12; the original font is
  // restored after it.
  large.setPointSizeF(font.pointSizeF() * 4 / 3);
  QApplication::setFont(large);
  m_suffix = "_large";
  check();
  QApplication::setFont(font);
  m_suffix.clear();
}

void LanguageWindows::ExpectEveryTemplateChecked() const {
  for (const ui::DialogTemplate* dialogTemplate : ui::RegisteredDialogTemplates())
    EXPECT_EQ(m_checked.count(dialogTemplate->id), 1u) << "the window of template " << dialogTemplate->id
                                                       << " was not opened";
}

void CheckMessageBox(const platform::MessageBoxRequest& request, const LanguageTexts& texts,
                     const std::vector<std::wstring>& captions, const std::string& name) {
  const std::unique_ptr<QMessageBox> box = platform::MakeQtMessageBox(request);
  box->show();
  QApplication::processEvents();
  // An unnamed box is labelled by its first 40 characters and is not pictured.
  const std::string what = name.empty() ? "box \"" + Utf8(box->text().left(40)) + "\"" : name;
  // The caption must be one of the allowed captions.
  if (std::find(captions.begin(), captions.end(), request.caption) == captions.end())
    ADD_FAILURE() << what << ": caption \"" << Utf8(QString::fromStdWString(request.caption)) << "\" is none of the allowed";
  if (!name.empty()) SavePicture(box->grab().toImage(), name);
  CheckTexts(*box, texts, what);
  box->hide();
}

BoxChecker::BoxChecker(const LanguageTexts& texts, std::vector<std::wstring> captions, std::string prefix)
    : m_texts(texts), m_captions(std::move(captions)), m_prefix(std::move(prefix)) {
  // Every box shown while this checker lives passes through Check.
  m_boxes.WhileShown([this](const platform::MessageBoxRequest& request) { Check(request); });
}

void BoxChecker::Check(const platform::MessageBoxRequest& request) {
  const unsigned buttons = request.flags & platform::MB_TYPEMASK;
  // Named by how many boxes had been shown at that moment.
  const std::string name = m_prefix + "_" + std::to_string(m_boxes.Shown().size());
  // Only the first box of each button set is pictured. A later box of the same set is pictured as
  // "_failed" only if its checks added failures.
  const bool first = m_pictured.insert(buttons).second;
  const int failures = FailureCount();
  CheckMessageBox(request, m_texts, m_captions, first ? name : std::string());
  if (!first && FailureCount() != failures) CheckMessageBox(request, m_texts, m_captions, name + "_failed");
}

// Registered string ids used by no template's caption or control text, in registered order.
std::vector<unsigned> StringIdsOutsideTemplates() {
  std::set<unsigned> shownByTemplates;
  for (const ui::DialogTemplate* dialogTemplate : ui::RegisteredDialogTemplates()) {
    shownByTemplates.insert(dialogTemplate->captionId);
    for (const ui::ControlTemplate& control : dialogTemplate->controls) shownByTemplates.insert(control.textId);
  }
  std::vector<unsigned> ids;
  for (const unsigned id : platform::RegisteredStringIds())
    if (shownByTemplates.count(id) == 0) ids.push_back(id);
  return ids;
}

std::wstring FilledText(unsigned id) {
  static constexpr wchar_t kPath[] = L"/home/metrology/Xelto/HardWare/Calibration/RQA-SN-0042_2021-06-15.cal";
  const std::wstring format = platform::LoadString(id);
  QString placeholders = QString::fromStdWString(format);
  // "%%" is dropped before scanning so it is not taken for a placeholder; the unchanged format is
  // what gets filled.
  placeholders.remove(QLatin1String("%%"));
  std::vector<platform::FormatArg> args;
  for (auto matches = Placeholder().globalMatch(placeholders); matches.hasNext();) {
    const QChar conversion = matches.next().captured().back();
    // Each placeholder gets an argument by its conversion letter: integers, floats and '+' for %c,
    // and the long path for anything else, so texts are tried with wide values.
    if (QStringLiteral("diuxXo").contains(conversion)) args.emplace_back(2147483647);
    else if (QStringLiteral("fFeEgG").contains(conversion)) args.emplace_back(-99999.999);
    else if (conversion == QLatin1Char('c')) args.emplace_back(L'+');
    else args.emplace_back(kPath);
  }
  return platform::FormatText(format, args);
}

unsigned NthBoxFlags(std::size_t n) {
  static constexpr unsigned kButtons[] = {platform::MB_OK,      platform::MB_OKCANCEL,    platform::MB_ABORTRETRYIGNORE,
                                          platform::MB_YESNOCANCEL, platform::MB_YESNO, platform::MB_RETRYCANCEL};
  static constexpr unsigned kIcons[] = {0, platform::MB_ICONERROR, platform::MB_ICONQUESTION, platform::MB_ICONWARNING,
                                        platform::MB_ICONINFORMATION};
  // The button set cycles fastest and the icon changes every six: n 0 gives MB_OK with no icon, n
  // 7 gives MB_OKCANCEL with MB_ICONERROR; the 30 pairs then repeat.
  return kButtons[n % std::size(kButtons)] | kIcons[(n / std::size(kButtons)) % std::size(kIcons)];
}

}  // namespace uitest
