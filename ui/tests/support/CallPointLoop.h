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
// In the counting run every step must act: reach a call point or change
// what the windows show (a click on a disabled button, a step whose
// precondition is missing, fails the loop). At each replay: no memory
// error (the sanitizer stops the process), the k-th point was reached (the
// one counted; a neighbour only where the unit's own events may come in
// another order), the table's own check holds (the command ended once), and
// no window of the session is left shown. A run of the same call, or of the
// same few calls, repeated is replayed at its first two rounds and its
// last (a loop may name its pumps by the place they run from, so that only
// a wait repeated at one place counts as the same call). The application's
// loop quits only at the points where a modal window runs; the session then
// stops, as a host's does once its loop returned, and the host ends the
// core and deletes the windows left.
//
// A loop's replays can be split into slices (one way, every n-th point),
// each a test of its own, so that CTest runs them side by side.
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
#include <QByteArray>
#include <QCryptographicHash>
#include <QImage>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <execinfo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace uitest {

// The depth of the call stack at which the session runs its steps.
inline int& SessionStackDepth() {
  static int depth = 0;
  return depth;
}
__attribute__((noinline)) inline int StackDepth() {
  void* frames[512];
  return ::backtrace(frames, 512);
}

// The place a pump runs from: a hash of the return addresses of the calls
// from the session's step down to it (the same place of the same step gives
// the same text in every run of a process).
inline std::string PumpSite() {
  void* frames[512];
  const int count = ::backtrace(frames, 512);
  const int inside = std::clamp(count - SessionStackDepth() + 1, 0, count);
  std::uint64_t hash = 14695981039346656037ull;
  for (int i = 0; i < inside; ++i) {
    hash ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(frames[i]));
    hash *= 1099511628211ull;
  }
  char text[24];
  std::snprintf(text, sizeof text, "%08llx", static_cast<unsigned long long>(hash & 0xffffffffu));
  return text;
}

// While it lives, every event pump of the process (whatever library runs
// it) is a call point, reached inside the pump: "pump", or with `sites`
// "pump <site>" (PumpSite).
class PumpPoints : public QObject {
 public:
  explicit PumpPoints(bool sites = false) : QObject(QCoreApplication::instance()), m_sites(sites) {
    setObjectName(platform::kPumpObserverName);
  }
  bool event(QEvent* e) override {
    if (e->type() != static_cast<QEvent::Type>(platform::kPumpEnteredEvent)) return QObject::event(e);
    if (CallPoints::Get().TakePump()) CallPoints::Get().Reached(m_sites ? "pump " + PumpSite() : "pump");
    return true;
  }

 private:
  bool m_sites;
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
// DefaultAnswer), unless the point's action closed it. A window is reached
// and answered once while it is shown: one that is active again after a box
// of its own closed (while it handles its answer) is no new point.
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
    if (modal == nullptr || m_reached.Holds(modal)) return;
    m_current = modal;
    m_reached.Add(modal);
    // The point's action and the answer may open modal windows of their own
    // while this timer's slot runs, which Qt does not enter again: a timer
    // of this level finds them.
    QTimer inner;
    inner.setInterval(1);
    QObject::connect(&inner, &QTimer::timeout, [this] { Poll(); });
    inner.start();
    CallPoints::Get().Reached(DescribeModal(*modal));
    if (m_current.isNull() || QApplication::activeModalWidget() != m_current || LoopQuit()) return;
    if (m_answer)
      m_answer(*modal);
    else
      DefaultAnswer(*modal);
  }

  // The windows reached while they are shown: one that hides (its loop
  // ended) is forgotten, so that its next run is a point again.
  class Shown : public QObject {
   public:
    void Add(QWidget* modal) {
      m_windows.emplace_back(modal);
      modal->installEventFilter(this);
    }
    bool Holds(const QWidget* modal) const {
      return std::any_of(m_windows.begin(), m_windows.end(), [modal](const QPointer<QWidget>& w) { return w == modal; });
    }

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Hide)
        std::erase_if(m_windows, [watched](const QPointer<QWidget>& w) { return w.isNull() || w == watched; });
      return false;
    }

   private:
    std::vector<QPointer<QWidget>> m_windows;
  };

  Answer m_answer;
  QPointer<QWidget> m_current;
  Shown m_reached;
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
  std::function<void()> start{};        // before each run: the state a session starts from
  std::function<void()> endCore{};      // the core's end
  std::function<void()> restartCore{};  // the core initialised again (none: not a way of this loop)
  // After each run: what the window's command must have done (it ended
  // once); `way` is the way the window was ended, none in the counting run.
  std::function<void(std::optional<WindowEnd> way)> check{};
  ModalPoints::Answer answer{};  // answers the modal windows (null: DefaultAnswer)
  std::vector<QString> leftShown{};  // windows the session leaves shown on purpose (object names)
  std::vector<WindowEnd> ways{};     // the ways to run; empty: every way of the loop (LoopWays)
  // The session's points come in one order in every run (a scripted
  // driver's): a replay that reaches another call at k fails. A session
  // fed by the unit's own events (the simulator's thread) may reach a
  // neighbouring point at k instead.
  bool pointsMayShift = false;
  // Each pump point named by the place it runs from (PumpSite): a run of
  // pumps is folded as a repeat only when they run from one place (the
  // waits of a sequence of unit commands are all replayed).
  bool pumpSites = false;
};

// Every way a loop can end its window: the four of every window, the
// application's loop quitting, and the core initialised again where the
// loop knows how.
inline std::vector<WindowEnd> LoopWays(const WindowLoop& loop) {
  if (!loop.ways.empty()) return loop.ways;
  std::vector<WindowEnd> ways(std::begin(kWindowEnds), std::end(kWindowEnds));
  ways.push_back(WindowEnd::LoopQuits);
  if (loop.restartCore) ways.push_back(WindowEnd::CoreInitialisedAgain);
  return ways;
}

// A slice of a loop's replays: one way at the points k with
// k % parts == part.
struct LoopSlice {
  WindowEnd way;
  int part = 0;
  int parts = 1;
};

// The slices of the ways, each way's points in `parts` slices.
inline std::vector<LoopSlice> LoopSlices(const std::vector<WindowEnd>& ways, int parts = 1) {
  std::vector<LoopSlice> slices;
  for (const WindowEnd way : ways)
    for (int part = 0; part < parts; ++part) slices.push_back({way, part, parts});
  return slices;
}
inline std::vector<LoopSlice> LoopSlices(int parts = 1) {
  std::vector<WindowEnd> ways(std::begin(kWindowEnds), std::end(kWindowEnds));
  ways.push_back(WindowEnd::LoopQuits);
  return LoopSlices(ways, parts);
}

// A slice's name in a test name: "Escape", "CloseBox_2of3".
inline std::string LoopSliceName(const LoopSlice& slice) {
  static const char* const names[] = {"Escape", "CloseBox", "HostDestroys", "CoreEnded", "CoreInitialisedAgain",
                                      "LoopQuits"};
  std::string name = names[static_cast<int>(slice.way)];
  if (slice.parts > 1) name += "_" + std::to_string(slice.part + 1) + "of" + std::to_string(slice.parts);
  return name;
}
inline void PrintTo(const LoopSlice& slice, std::ostream* out) { *out << LoopSliceName(slice); }
inline std::string LoopSliceTestName(const ::testing::TestParamInfo<LoopSlice>& info) {
  return LoopSliceName(info.param);
}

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

// What the windows show: the shown ones and the loop's own (hidden or
// not), their names, places and pictures, hashed.
inline QByteArray WhatTheWindowsShow(const WindowLoop& loop) {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    const QString name = widget->objectName();
    if (!widget->isVisible() && name != loop.window && name != loop.sessionWindow) continue;
    const QImage picture = widget->grab().toImage();
    hash.addData(name.toUtf8());
    const QRect place = widget->geometry();
    const int numbers[] = {place.x(), place.y(), place.width(), place.height(), widget->isVisible() ? 1 : 0};
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(numbers), sizeof numbers));
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes()));
  }
  return hash.result();
}

// Whether the session goes on to its step i: its window is still there.
inline bool SessionGoesOn(const WindowLoop& loop, std::size_t i) {
  if (i == 0) return true;
  const QWidget* window = FindWindow(loop.sessionWindow.isEmpty() ? loop.window : loop.sessionWindow);
  return window != nullptr && (loop.hidden || window->isVisible());
}

// The counting run's session: each step must reach a call point or change
// what the windows show.
inline void RunCountedSession(const WindowLoop& loop) {
  CallPoints& points = CallPoints::Get();
  for (std::size_t i = 0; i < loop.session.size() && SessionGoesOn(loop, i); ++i) {
    const std::size_t reached = points.Count();
    const QByteArray shown = WhatTheWindowsShow(loop);
    SessionStackDepth() = StackDepth();
    loop.session[i].run();
    if (points.Count() == reached && WhatTheWindowsShow(loop) == shown)
      ADD_FAILURE() << loop.name << ": the step \"" << loop.session[i].name
                    << "\" did nothing: it reached no call point and the windows show what they showed";
  }
}

// A replay's session; it stops once the application's loop quit.
inline void RunSession(const WindowLoop& loop, const bool& quit) {
  for (std::size_t i = 0; i < loop.session.size() && !quit && SessionGoesOn(loop, i); ++i) {
    SessionStackDepth() = StackDepth();
    loop.session[i].run();
  }
}

// Deletes the ownerless windows shown now that were not before, as a host
// that ends does.
inline void DestroyWindowsSince(const std::set<QWidget*>& before) {
  std::vector<QPointer<QWidget>> left;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->parentWidget() == nullptr && before.count(widget) == 0)
      left.emplace_back(widget);
  for (const QPointer<QWidget>& window : left) delete window.data();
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

// The points the replays end a window at: all but the middle of a run of
// the same call repeated (a compute's progress), or of the same few calls
// repeated (the calls each line of a scan makes), whose first two rounds
// and last stand for it: they are the same code in the same state but for
// a count.
inline std::vector<bool> ReplayedPoints(const std::vector<std::string>& names) {
  constexpr std::size_t kLongestRound = 3;  // calls
  std::vector<bool> replayed(names.size(), true);
  for (std::size_t k = 0; k < names.size(); ++k) {
    for (std::size_t round = 1; round <= kLongestRound && replayed[k]; ++round) {
      if (k < 2 * round || k + round >= names.size()) continue;
      // Point k lies in the third round of the run or a later one, and the
      // run goes on for a round after it.
      bool repeated = true;
      for (std::size_t j = k - 2 * round; j <= k && repeated; ++j) repeated = names[j] == names[j + round];
      replayed[k] = !repeated;
    }
  }
  return replayed;
}

inline int FailureCount() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// The counting run: the names of the call points and, for each, whether a
// modal window ran there.
inline std::pair<std::vector<std::string>, std::vector<bool>> CountCallPoints(const WindowLoop& loop) {
  CallPoints& points = CallPoints::Get();
  loop.start();
  const std::set<QWidget*> before = ShownWindows();
  points.Begin(std::nullopt, nullptr);
  RunCountedSession(loop);
  const std::vector<bool> insideModal = points.InsideModal();
  const std::vector<std::string> names = points.End();
  SCOPED_TRACE(std::string(loop.name) + ": the session itself");
  ExpectNoWindowLeft(before, loop.leftShown);
  if (loop.check) loop.check(std::nullopt);
  return {names, insideModal};
}

// One replay that ends the window `way` at point k; true when it got there.
inline bool Replay(const WindowLoop& loop, WindowEnd way, std::size_t k, const std::string& expected) {
  CallPoints& points = CallPoints::Get();
  loop.start();
  const std::set<QWidget*> before = ShownWindows();
  bool quit = false;
  points.Begin(k, [&] {
    EndWindow(way, FindWindow(loop.window), way == WindowEnd::CoreInitialisedAgain ? loop.restartCore : loop.endCore);
    quit = way == WindowEnd::LoopQuits;
  });
  RunSession(loop, quit);
  const std::vector<std::string> reached = points.End();
  if (quit) {
    // The host's loop returned: it ends the core and deletes the windows
    // left (closing one could ask a question nobody answers), then runs
    // loops again.
    if (loop.endCore) loop.endCore();
    DestroyWindowsSince(before);
    ClearLoopQuit();
  }
  if (k < reached.size() && reached[k] != expected) {
    std::printf("[call point] acted at \"%s\" instead\n", reached[k].c_str());
    if (!loop.pointsMayShift) ADD_FAILURE() << "the replay reached \"" << reached[k] << "\" at this point";
  }
  ExpectNoWindowLeft(before, loop.leftShown);
  if (loop.check) loop.check(way);
  if (!points.Acted()) std::printf("[call point] not reached: the replay reached %zu points\n", reached.size());
  return points.Acted();
}

}  // namespace detail

// Runs the loop of one window (or one slice of its replays) and prints its
// call points and cases.
inline LoopCounts RunCallPointLoop(const WindowLoop& loop, std::optional<LoopSlice> slice = std::nullopt) {
  ::setenv("XELTO_SHOW_OFFSCREEN_BOXES", "1", 1);
  EnsureQApplication();
  const PumpPoints pumps(loop.pumpSites);
  const ModalPoints modals(loop.answer);
  CallPoints& points = CallPoints::Get();
  points.SetModalProbe([] { return QApplication::activeModalWidget() != nullptr; });

  const auto [names, insideModal] = detail::CountCallPoints(loop);
  const std::vector<bool> replayed = detail::ReplayedPoints(names);
  LoopCounts counts;
  counts.callPoints = names.size();
  std::printf("[call points] %s: %zu\n", loop.name, names.size());
  for (std::size_t k = 0; k < names.size(); ++k)
    std::printf("  %zu %s%s%s\n", k, names[k].c_str(), insideModal[k] ? " (a modal window runs)" : "",
                replayed[k] ? "" : " (a repeat: not replayed)");
  std::fflush(stdout);

  // The slice's share: every parts-th of the points replayed.
  std::vector<std::size_t> share;
  for (std::size_t k = 0; k < names.size(); ++k)
    if (replayed[k]) share.push_back(k);
  if (slice) {
    std::vector<std::size_t> own;
    for (std::size_t i = static_cast<std::size_t>(slice->part); i < share.size();
         i += static_cast<std::size_t>(slice->parts))
      own.push_back(share[i]);
    share = own;
  }
  const std::vector<WindowEnd> ways = slice ? std::vector<WindowEnd>{slice->way} : LoopWays(loop);
  int failedCases = 0;
  for (const std::size_t k : share) {
    if (failedCases >= 5) break;
    for (const WindowEnd way : ways) {
      if (way == WindowEnd::LoopQuits && !insideModal[k]) continue;
      const std::string where = std::string(loop.name) + ": " + WindowEndName(way) + " at call point " +
                                std::to_string(k) + " (" + names[k] + ")";
      SCOPED_TRACE(where);
      std::printf("[call point] %s\n", where.c_str());
      std::fflush(stdout);
      const int failuresBefore = detail::FailureCount();
      // The unit's own events come when they come: a replay may reach a
      // neighbouring point at k, or fewer points than the count (a replay
      // that did not reach k runs once more).
      const bool acted = detail::Replay(loop, way, k, names[k]) || detail::Replay(loop, way, k, names[k]);
      ++(acted ? counts.cases : counts.unreached);
      if (detail::FailureCount() != failuresBefore) ++failedCases;
    }
  }
  std::printf("[call points] %s: %zu call points, %zu cases, %zu not reached\n", loop.name, counts.callPoints,
              counts.cases, counts.unreached);
  EXPECT_GT(counts.callPoints, 0u) << "the session reached no call point";
  if (slice) {
    EXPECT_GT(counts.cases + counts.unreached, 0u) << "the slice " << LoopSliceName(*slice) << " replays nothing";
  }
  EXPECT_LE(counts.unreached, counts.callPoints) << "replays keep missing their points";
  points.SetModalProbe(nullptr);
  ::unsetenv("XELTO_SHOW_OFFSCREEN_BOXES");
  return counts;
}

}  // namespace uitest
