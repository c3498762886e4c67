// The server's classes in the test process, on a screen (a private X
// display, where the core's boxes are windows that wait for an answer), the
// core against its scripted scanner driver: a person clicks in a window of
// the core and, while the modal window that click opened waits (the
// positioning window's index dialog, its closing question, its index
// deletion question; the touch-probe window's question about a result not
// saved), the client goes. The server's loop returns, nothing the modal
// window would have started runs (an unanswered box declines), the core
// ends and no window is left. How soon the server ends after its client is
// measured by bench/server_exit.cpp.
#include "CXeltoServerApp.h"
#include "ScriptedCoreTest.h"
#include "ServerTestSupport.h"
#include "WindowInput.h"

#include "AppHost.h"
#include "CounterMachine.h"
#include "HandleTable.h"
#include "MessagePump.h"
#include "SyntheticProbe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using servertest::Bytes;
using servertest::FrameClient;

// A loop still running this long after the click hangs: it is ended.
constexpr int kLoopGuardMs = 60000;
// The positioning window's controls.
constexpr int kClose = 2;
constexpr int kAddIndex = 2030;
constexpr int kDeleteIndex = 2047;
constexpr const char* kIndexDialog = "2006";
// The touch-probe window's Close and the Stop of a collection by sphere.
constexpr int kProbeClose = 1;
constexpr int kProbeStop = 914;

class LeaveInsideModalTest : public ScriptedCoreTest {
 protected:
  // One screen for the whole process, named before its application starts.
  static void SetUpTestSuite() {
    s_screen = std::make_unique<servertest::VirtualScreen>();
    std::string error;
    ASSERT_TRUE(s_screen->Start(error)) << error;
    for (const std::string& entry : s_screen->Environment()) {
      const std::size_t equals = entry.find('=');
      ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    platform::EnsureApplication();
    // As the program: only the client's departure ends the loop.
    QApplication::setQuitOnLastWindowClosed(false);
  }
  static void TearDownTestSuite() { s_screen.reset(); }

  static inline std::unique_ptr<servertest::VirtualScreen> s_screen;
};

// The request's reply, while the server's loop runs; the frames pushed
// before it are dropped.
Bytes Request(FrameClient& client, FrameWriter& request) {
  EXPECT_TRUE(client.Send(request));
  std::optional<Bytes> reply;
  const auto taken = [&] {
    while (!reply) {
      std::optional<Bytes> frame = client.Next(0);
      if (!frame) return false;
      if (frame->at(0) != QV_SOCKET_CALLBACK) reply = std::move(frame);
    }
    return true;
  };
  // In short slices: the reply may come after the server's last event.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!taken() && std::chrono::steady_clock::now() < deadline) platform::MessagePump::Instance().Run(10, taken);
  EXPECT_TRUE(reply.has_value()) << "request " << int(request.Payload()[0]);
  return reply.value_or(Bytes{});
}

// The window of a reply [id][result][error][window handle]; null without one.
QWidget* WindowOf(const Bytes& reply) {
  if (reply.size() != QV_REPLY_WINDOW_SIZE || reply[1] != 1) return nullptr;
  std::uint32_t handle = 0;
  std::memcpy(&handle, reply.data() + 3, 4);
  return qobject_cast<QWidget*>(platform::HandleTable::Lookup(handle));
}

bool IsBoxSaying(QWidget& modal, const char* words) {
  auto* box = qobject_cast<QMessageBox*>(&modal);
  return box != nullptr && box->text().contains(QLatin1String(words));
}

// The positioning window of one index, the index editing allowed.
QWidget* OpenPositioning(FrameClient& client) {
  FrameWriter init(QV_SOCKET_INITXELTO);
  init.U8(100).U32(0).Text("test.cal");  // the host gives the poses; not an arm, so the indexes can be edited
  if (Request(client, init).at(1) != 1) return nullptr;
  FrameWriter open(QV_SOCKET_OPENPOSITIONINGWINDOW);
  QV_INDEX record{};
  std::strcpy(record.szName, "Index");
  open.U8(0).U8(1).Bytes(&record, sizeof record).U8(1).U8(15).F64(0.0).U8(1);
  return WindowOf(Request(client, open));
}
// The touch-probe window after a sphere's touches (that many), then, when
// asked, the person's Stop: a result not saved.
QWidget* OpenProbeAfterTouches(FrameClient& client, int touches, bool stopped) {
  FrameWriter init(QV_SOCKET_INITXELTO);
  init.U8(10).U32(0).Text("test.cal");
  if (Request(client, init).at(1) != 1) return nullptr;
  QV_PROBE ball{};
  std::strcpy(ball.szName, "Ball6");
  ball.diameter = 6.0;
  FrameWriter open(QV_SOCKET_PROBEOPENCALIBRATIONWINDOW);
  open.U8(1).Bytes(&ball, sizeof ball).U8(1).F64(25.0);
  QWidget* window = WindowOf(Request(client, open));
  FrameWriter begin(QV_SOCKET_BEGINPROBECALIBRATION);
  begin.U8(QV_PROBE_CALIBRATION_BY_SPHERE);
  if (window == nullptr || Request(client, begin).at(1) != 1) return nullptr;
  for (const CQV_Matrix& touch : synthetic::ProbeTouchPoses(CQV_Point(300.0, 120.0, -60.0), (25.0 + 6.0) / 2.0,
                                                            CQV_Point(-5.0, 9.0, 135.0), touches)) {
    FrameWriter add(QV_SOCKET_PROBEADDPOSITION);
    add.Doubles(touch.GetElements(), 16).U8(0);
    Request(client, add);
  }
  if (!stopped) return window;
  auto* stop = window->findChild<QAbstractButton*>(QString::number(kProbeStop));
  if (stop == nullptr) return nullptr;
  uitest::WindowClick(stop, Qt::LeftButton, stop->rect().center());
  return window;
}

// The server with its client connected, the window opened, and the button
// of that id a person can click in it.
void StartWithWindow(CXeltoServerApp& app, FrameClient& client, const std::function<QWidget*(FrameClient&)>& open,
                     int id, QPointer<QWidget>& window, QAbstractButton*& button) {
  ASSERT_TRUE(app.InitInstance({"Port0"}));
  ASSERT_TRUE(client.Connect(app.ListeningPort()));
  window = open(client);
  ASSERT_FALSE(window.isNull());
  button = window->findChild<QAbstractButton*>(QString::number(id));
  ASSERT_TRUE(button != nullptr && button->isVisible() && button->isEnabled());
}

// The person's click on the button, then the server's loop until it ends,
// `watch` called every 10 ms meanwhile; the loop's exit code. After 20 s the
// client goes: a window that never opens fails the test, not the run. A
// loop that still runs after a minute fails the test and is ended.
int ClickAndRun(CXeltoServerApp& app, FrameClient& client, QAbstractButton* button, const std::function<void()>& watch) {
  QTimer::singleShot(0, button, [button] { uitest::WindowClick(button, Qt::LeftButton, button->rect().center()); });
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, watch);
  ticks.start(10);
  QTimer::singleShot(20000, &ticks, [&client] { client.Close(); });
  QTimer::singleShot(kLoopGuardMs, &ticks, [] {
    ADD_FAILURE() << "the server's loop still runs a minute after the click";
    QCoreApplication::exit(1);
  });
  return app.Run();
}

// A person's click in a window of the core; the modal window it opens: the
// index dialog, or a box whose text holds the words.
struct Case {
  const char* what;
  std::function<QWidget*(FrameClient&)> open;  // the window, through frames
  int button;
  std::function<bool(QWidget&)> opened;
};

TEST_F(LeaveInsideModalTest, TheClientGoesWhileAModalWindowOfAWindowWaits) {
  const Case cases[] = {
      {"the positioning window's index dialog", OpenPositioning, kAddIndex,
       [](QWidget& modal) { return modal.objectName() == kIndexDialog; }},
      {"the positioning window's closing question", OpenPositioning, kClose,
       [](QWidget& modal) { return IsBoxSaying(modal, "Positioning not saved"); }},
      {"the positioning window's index deletion question", OpenPositioning, kDeleteIndex,
       [](QWidget& modal) { return IsBoxSaying(modal, "delete index Index"); }},
      {"the touch-probe window's unsaved result question", [](FrameClient& c) { return OpenProbeAfterTouches(c, 12, true); },
       kProbeClose,
       [](QWidget& modal) { return qobject_cast<QMessageBox*>(&modal) != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameClient client;
    CXeltoServerApp app;
    QPointer<QWidget> window;
    QAbstractButton* button = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithWindow(app, client, c.open, c.button, window, button));

    // The person's click, then, once the window it opened waits, the client goes.
    m_script->calls.clear();
    bool waited = false;
    const auto goOnceItWaits = [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (waited || modal == nullptr || !c.opened(*modal)) return;
      waited = true;
      client.Close();
    };
    EXPECT_EQ(ClickAndRun(app, client, button, goOnceItWaits), 0);

    EXPECT_TRUE(waited) << "the modal window never opened";
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a window is left";
    EXPECT_EQ(m_script->CallsOf("Uninstall").size(), 1u) << "the core ended";
    EXPECT_TRUE(m_script->CallsOf("BeginDigitization").empty()) << "the sensor started after the client went";
  }
}

// A request of the client that takes the window (100, the high-level
// initialisation, which ends the core first; 5, the core's end) while a box
// of that window waits: the positioning window's closing question, the
// touch-probe window's unsaved result question, its "Data not conform". The
// box goes with its window and the click that asked returns at once: no
// crash, the request is answered and the window is gone.
TEST_F(LeaveInsideModalTest, ARequestInsideABoxTakesItsWindow) {
  ASSERT_TRUE(SaveXyzCounterMachine(L"machine.par"));
  m_registry.User().WriteString(kUserConfig, L"CurrentMachine", L"machine.par");
  struct BoxCase {
    const char* what;
    std::function<QWidget*(FrameClient&)> open;
    int button;
    const char* words;  // of the box
    std::uint8_t request;
  };
  const BoxCase cases[] = {
      {"the positioning window's closing question, then 100", OpenPositioning, kClose, "Positioning not saved",
       QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT},
      {"the touch-probe window's unsaved result question, then 100",
       [](FrameClient& c) { return OpenProbeAfterTouches(c, 12, true); }, kProbeClose, "", QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT},
      {"the touch-probe window's data not conform, then 5", [](FrameClient& c) { return OpenProbeAfterTouches(c, 3, false); },
       kProbeStop, "Data not conform", QV_SOCKET_ENDXELTO},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    FrameClient client;
    CXeltoServerApp app;
    QPointer<QWidget> window;
    QAbstractButton* button = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithWindow(app, client, c.open, c.button, window, button));

    // The person's click; while its box waits, the request; once answered,
    // the client goes.
    bool sent = false;
    std::optional<Bytes> reply;
    const auto requestInsideTheBox = [&] {
      if (!sent) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !IsBoxSaying(*modal, c.words)) return;
        sent = true;
        FrameWriter request(c.request);
        if (c.request == QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT)
          request.U32(0);
        else
          request.U8(0);
        EXPECT_TRUE(client.Send(request));
        return;
      }
      while (std::optional<Bytes> frame = client.Next(0))
        if (frame->at(0) == c.request) reply = std::move(frame);
      if (reply) client.Close();
    };
    EXPECT_EQ(ClickAndRun(app, client, button, requestInsideTheBox), 0);

    EXPECT_TRUE(sent) << "the box never opened";
    ASSERT_TRUE(reply.has_value()) << "the request was not answered";
    EXPECT_TRUE(window.isNull()) << "the request took the window";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

}  // namespace
