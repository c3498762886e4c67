// The harness of the window tests: a dialog's controls found by id, clicks,
// typing and key presses as a user makes them, modal runs answered by a
// script, and screenshots into the test's output folder. Headless
// (QT_QPA_PLATFORM=offscreen); GUI thread only.
#pragma once

#include "TemplateDialog.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QSlider>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace uitest {

// The application object (a QApplication), made on first use.
void EnsureApplication();

// The control of an id; fails the running test when there is none.
QWidget* Control(const ui::TemplateDialog& dialog, int id);

// A left click on the control, as the user makes it (nothing happens on a
// disabled control).
void Click(const ui::TemplateDialog& dialog, int id);
// Replaces an edit's (or an editable combo box's) text by typing `text` key
// by key.
void Type(const ui::TemplateDialog& dialog, int id, const QString& text);
// Drags a slider or scroll bar's thumb to `position`, as the user does.
void MoveSlider(const ui::TemplateDialog& dialog, int id, int position);
// Where a slider draws its thumb: the thumb centre's height from the
// slider's top over the slider's height (0 top, 1 bottom).
double SliderThumbHeight(const QSlider& slider);
// A key press and release on a widget (the dialog's window when null).
void PressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A double click on entry `index` of a list box.
void DoubleClickListEntry(const ui::TemplateDialog& dialog, int id, int index);
// A user's click on entry `index` of a list box.
void ClickListEntry(const ui::TemplateDialog& dialog, int id, int index);

// Chooses the command of a shown popup menu (or of one of its sub-menus) as
// the user does with the keyboard.
void ChooseMenuCommand(QMenu& menu, unsigned command);

// Saves a picture of the dialog's window as <output folder>/<name>.png.
std::filesystem::path Screenshot(const ui::TemplateDialog& dialog, const std::string& name);

// The shown texts of a window that do not fit their controls, measured with
// the controls' font metrics: a label's text (wrapped where the label wraps)
// against its contents, a check box's or radio button's against the room
// right of its indicator, a push button's against the room inside its
// margins, a group box's title against its width. One line per text that
// does not fit: control id, text, the room it needs and the room it has.
std::vector<std::string> TextsThatDoNotFit(const QWidget& window);

// The four languages of the string tables, with a short name for files and
// the Language setting that selects them.
struct Language {
  unsigned id;
  const char* name;
  const char* setting;
};
extern const Language kLanguages[4];
// A language by its setting, in test names and messages.
inline void PrintTo(const Language& language, std::ostream* out) { *out << language.setting; }


// Answers the windows of one kind that open while it is alive: every new one
// is handed to the next step, in order, from a timer that runs inside their
// loops. One that opens after the last step is given to Refuse (which
// closes it) and fails the test, so that a test never hangs on a window
// nobody answers; steps left over fail the test too.
template <typename Target>
class AnswerScript {
 public:
  using Step = std::function<void(Target&)>;

  AnswerScript(const AnswerScript&) = delete;
  AnswerScript& operator=(const AnswerScript&) = delete;

  // Steps that ran.
  std::size_t Answered() const { return m_answered; }

 protected:
  explicit AnswerScript(std::vector<Step> steps) : m_steps(steps.begin(), steps.end()) {
    EnsureApplication();
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start();
  }
  virtual ~AnswerScript() {
    m_timer.stop();
    EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " scripted window(s) never opened";
  }

  // Hands a new window to the next step.
  void Answer(Target& target) {
    if (m_steps.empty()) {
      ADD_FAILURE() << "a window opened that the script does not answer";
      Refuse(target);
      return;
    }
    const Step step = std::move(m_steps.front());
    m_steps.pop_front();
    ++m_answered;
    step(target);
  }

 private:
  // Looks for a new window (and answers it).
  virtual void Poll() = 0;
  virtual void Refuse(Target& target) = 0;

  std::deque<Step> m_steps;
  std::size_t m_answered = 0;
  QTimer m_timer;
};

// Answers the modal dialogs of this layer, once their loop runs; one that
// is not expected is cancelled.
class ModalScript : public AnswerScript<ui::TemplateDialog> {
 public:
  explicit ModalScript(std::vector<Step> steps) : AnswerScript(std::move(steps)) {}

 private:
  void Poll() override;
  void Refuse(ui::TemplateDialog& dialog) override;

  std::vector<QPointer<QWidget>> m_seen;
};

// Answers popup menus: a step chooses a command (ChooseMenuCommand) or
// closes the menu; a menu that is not expected is closed.
class PopupScript : public AnswerScript<QMenu> {
 public:
  explicit PopupScript(std::vector<Step> steps) : AnswerScript(std::move(steps)) {}

 private:
  void Poll() override;
  void Refuse(QMenu& menu) override;

  QPointer<QMenu> m_current;  // the menu answered last, while it is shown
};

}  // namespace uitest
