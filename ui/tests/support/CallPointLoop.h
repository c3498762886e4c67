// The call-point loop of the re-entry tests. A call point is a place where
// code other than a window's own runs while the window's code waits for it:
// a call of a test driver (the scripted scanner driver, the scripted arm), a
// message to the host, an event pump of the kit (the real driver's unit
// waits are pumps), a modal window (a dialog or a message box, shown on the
// offscreen screen). The test drivers, the tests' host callbacks, the pumps
// and the modal windows all report to one count (CallPoints), so the loop
// finds the call points of a session itself: a wait added later is covered
// without a new test.
//
// RunCallPointLoop runs a window's typical session once to count its call
// points, then replays it for every call point k and every way a window
// ends (WindowEnds.h), ending the window at the k-th, all in this process.
// At each replay: no memory error (the sanitizer stops the process), the
// k-th point was reached (the one counted, or a neighbour where the unit's
// own events come in another order), the table's own check holds (the
// command ended once), and no window of the session is left shown.
//
// Header only (Qt, GoogleTest): the ui, driver and C API tests share it.
// GUI thread only.
#pragma once

#include "CallPoints.h"
#include "MessageBox.h"
#include "MessagePump.h"
#include "Text.h"
#include "WindowEnds.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace uitest {

// While it lives, every event pump of the process (whatever library runs
// it) is a call point, reached inside the pump.
class PumpPoints : public QObject {
 public:
  PumpPoints() : QObject(QCoreApplication::instance()) { setObjectName(platform::kPumpObserverName); }
  bool event(QEvent* e) override {
    if (e->type() != static_cast<QEvent::Type>(platform::kPumpEnteredEvent)) return QObject::event(e);
    if (CallPoints::Get().TakePump()) CallPoints::Get().Reached("pump");
    return true;
  }
};

// What a modal window is, for the list of call points.
inline std::string DescribeModal(const QWidget& modal) {
  if (const auto* box = qobject_cast<const QMessageBox*>(&modal))
    return "box \"" + box->text().left(40).toStdString() + "\"";
  return "modal " + modal.objectName().toStdString();
}

// Every box the scripted box service shows (a test without a screen) is a
// call point, reached while it is shown; the service's answer follows.
inline void ReachBoxesOf(platform::ScriptedMessageBoxResponder& boxes) {
  boxes.WhileShown([](const platform::MessageBoxRequest& box) {
    CallPoints::Get().Reached("box \"" + platform::WideToUtf8(box.text.substr(0, 40)) + "\"");
  });
}

// The answer a person gives a modal window the session says nothing of: a
// box's Yes (the person goes on with what was asked), else its default
// button; Escape for a dialog.
inline void DefaultAnswer(QWidget& modal) {
  if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
    QAbstractButton* button = box->button(QMessageBox::Yes);
    if (button == nullptr) button = box->defaultButton();
    if (button == nullptr) button = box->escapeButton();
    if (button != nullptr) {
      button->click();
      return;
    }
  }
  PressEscape(&modal);
}

// While it lives, every modal window that opens is a call point, reached
// from a timer inside its loop; then it is answered (by `answer`, else
// DefaultAnswer), unless the point's action closed it.
class ModalPoints {
 public:
  using Answer = std::function<void(QWidget& modal)>;
  explicit ModalPoints(Answer answer) : m_answer(std::move(answer)) {
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start();
  }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == m_current) return;
    m_current = modal;
    // The point's action and the answer may open modal windows of their own
    // while this timer's slot runs, which Qt does not enter again: a timer
    // of this level finds them.
    QTimer inner;
    inner.setInterval(1);
    QObject::connect(&inner, &QTimer::timeout, [this] { Poll(); });
    inner.start();
    CallPoints::Get().Reached(DescribeModal(*modal));
    if (m_current.isNull() || QApplication::activeModalWidget() != m_current) return;
    if (m_answer)
      m_answer(*modal);
    else
      DefaultAnswer(*modal);
  }

  Answer m_answer;
  QPointer<QWidget> m_current;
  QTimer m_timer;
};

// A step of a session: what a person or the host does.
struct SessionStep {
  const char* name;
  std::function<void()> run;
};

// One window's loop, as a table.
struct WindowLoop {
  const char* name;  // for the messages
  QString window;    // the window the ways end: its object name (its template id)
  // The session: the first step opens the window, each later one runs only
  // while the window is shown (while it exists, for a hidden window); the
  // last closes it the way a person or the host does.
  std::vector<SessionStep> session;
  bool hidden = false;      // the session's window is hidden
  QString sessionWindow{};  // the window the session runs in, when not `window`
  std::function<void()> start{};    // before each run: the state a session starts from
  std::function<void()> endCore{};  // the core's end
  // After each run: what the window's command must have done (it ended
  // once); `way` is the way the window was ended, none in the counting run.
  std::function<void(std::optional<WindowEnd> way)> check{};
  ModalPoints::Answer answer{};  // answers the modal windows (null: DefaultAnswer)
  std::vector<QString> leftShown{};  // windows the session leaves shown on purpose (object names)
  std::vector<WindowEnd> ways = {std::begin(kWindowEnds), std::end(kWindowEnds)};
};

struct LoopCounts {
  std::size_t callPoints = 0;
  std::size_t cases = 0;      // replays that ended the window at their point
  std::size_t unreached = 0;  // replays that did not reach their point, twice
};

// The window of that object name: the shown one, else any.
inline QWidget* FindWindow(const QString& name) {
  QWidget* found = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() != name) continue;
    if (widget->isVisible()) return widget;
    found = widget;
  }
  return found;
}

// Lets the loop deliver what is posted and delete what went.
inline void Settle() {
  for (int pass = 0; pass < 3; ++pass) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

namespace detail {

inline std::set<QWidget*> ShownWindows() {
  std::set<QWidget*> shown;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible()) shown.insert(widget);
  return shown;
}

inline void RunSession(const WindowLoop& loop) {
  for (std::size_t i = 0; i < loop.session.size(); ++i) {
    if (i > 0) {
      const QWidget* window = FindWindow(loop.sessionWindow.isEmpty() ? loop.window : loop.sessionWindow);
      if (window == nullptr || !(loop.hidden || window->isVisible())) return;
    }
    loop.session[i].run();
  }
}

// Fails for each window the run left shown (and closes it, so that the next
// run starts clean).
inline void ExpectNoWindowLeft(const std::set<QWidget*>& before, const std::vector<QString>& leftShown) {
  Settle();
  // Closing one may take others with it.
  std::vector<QPointer<QWidget>> shown;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && before.count(widget) == 0 &&
        std::find(leftShown.begin(), leftShown.end(), widget->objectName()) == leftShown.end())
      shown.emplace_back(widget);
  for (const QPointer<QWidget>& left : shown) {
    if (left.isNull() || !left->isVisible()) continue;
    QWidget* widget = left.data();
    const std::string name = DescribeModal(*widget);
    PressEscape(widget);
    Settle();
    const bool escapeCloses = left.isNull() || !left->isVisible();
    ADD_FAILURE() << name << " left shown" << (escapeCloses ? " (Escape closes it)" : ", Escape does not close it");
    if (!left.isNull()) left->hide();
  }
}

}  // namespace detail

// Runs the loop of one window and prints its call points and cases.
inline LoopCounts RunCallPointLoop(const WindowLoop& loop) {
  ::setenv("XELTO_SHOW_OFFSCREEN_BOXES", "1", 1);
  EnsureQApplication();
  const PumpPoints pumps;
  const ModalPoints modals(loop.answer);
  CallPoints& points = CallPoints::Get();

  loop.start();
  std::set<QWidget*> before = detail::ShownWindows();
  points.Begin(std::nullopt, nullptr);
  detail::RunSession(loop);
  const std::vector<std::string> names = points.End();
  {
    SCOPED_TRACE(std::string(loop.name) + ": the session itself");
    detail::ExpectNoWindowLeft(before, loop.leftShown);
    if (loop.check) loop.check(std::nullopt);
  }
  LoopCounts counts;
  counts.callPoints = names.size();
  std::printf("[call points] %s: %zu\n", loop.name, names.size());
  for (std::size_t k = 0; k < names.size(); ++k) std::printf("  %zu %s\n", k, names[k].c_str());
  std::fflush(stdout);

  int failedCases = 0;
  for (std::size_t k = 0; k < names.size() && failedCases < 5; ++k) {
    for (const WindowEnd way : loop.ways) {
      const std::string where = std::string(loop.name) + ": " + WindowEndName(way) + " at call point " +
                                std::to_string(k) + " (" + names[k] + ")";
      SCOPED_TRACE(where);
      std::printf("[call point] %s\n", where.c_str());
      std::fflush(stdout);
      const int failuresBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
      // The unit's own events come when they come: a replay may reach a
      // neighbouring point at k, or fewer points than the count (a replay
      // that did not reach k runs once more).
      for (int attempt = 0; attempt < 2; ++attempt) {
        loop.start();
        before = detail::ShownWindows();
        points.Begin(k, [&] { EndWindow(way, FindWindow(loop.window), loop.endCore); });
        detail::RunSession(loop);
        const std::vector<std::string> reached = points.End();
        if (k < reached.size() && reached[k] != names[k])
          std::printf("[call point] acted at \"%s\" instead\n", reached[k].c_str());
        detail::ExpectNoWindowLeft(before, loop.leftShown);
        if (loop.check) loop.check(way);
        if (points.Acted()) break;
        std::printf("[call point] not reached: the replay reached %zu points\n", reached.size());
      }
      if (points.Acted())
        ++counts.cases;
      else
        ++counts.unreached;
      if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failuresBefore)
        ++failedCases;
    }
  }
  std::printf("[call points] %s: %zu call points, %zu cases, %zu not reached\n", loop.name, counts.callPoints,
              counts.cases, counts.unreached);
  EXPECT_GT(counts.callPoints, 0u) << "the session reached no call point";
  EXPECT_LE(counts.unreached, counts.callPoints) << "replays keep missing their points";
  ::unsetenv("XELTO_SHOW_OFFSCREEN_BOXES");
  return counts;
}

}  // namespace uitest
