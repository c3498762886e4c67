// The server's classes in the test process, on a screen (a private X
// display, where the core's boxes are windows that wait for an answer), the
// core against its scripted scanner driver: a person clicks in the
// positioning window and, while the modal window that click opened waits
// (the index dialog, the closing's question, the index deletion's
// question), the client goes. The server's loop returns unanswered within
// 5 s, nothing the modal window would have started runs (an unanswered box
// declines), the core ends its sensor and no window is left.
#include "CXeltoServerApp.h"
#include "ScriptedCoreTest.h"
#include "ServerTestSupport.h"
#include "WindowInput.h"

#include "AppHost.h"
#include "HandleTable.h"
#include "MessagePump.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using servertest::Bytes;
using servertest::FrameClient;

constexpr auto kExitTime = std::chrono::seconds(5);
// The positioning window's controls.
constexpr int kClose = 2;
constexpr int kAddIndex = 2030;
constexpr int kDeleteIndex = 2047;
constexpr const char* kIndexDialog = "2006";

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

  // The request's reply, while the server's loop runs.
  static Bytes Request(FrameClient& client, FrameWriter& request) {
    EXPECT_TRUE(client.Send(request));
    std::optional<Bytes> reply;
    platform::MessagePump::Instance().Run(20000, [&] {
      reply = client.Next(0);
      return reply.has_value();
    });
    EXPECT_TRUE(reply.has_value()) << "request " << int(request.Payload()[0]);
    return reply.value_or(Bytes{});
  }

  static inline std::unique_ptr<servertest::VirtualScreen> s_screen;
};

// A modal window: the index dialog, or a box whose text holds the words.
struct Case {
  const char* what;
  int button;  // clicked in the positioning window
  std::function<bool(QWidget&)> opened;
};

bool IsBoxSaying(QWidget& modal, const char* words) {
  auto* box = qobject_cast<QMessageBox*>(&modal);
  return box != nullptr && box->text().contains(QLatin1String(words));
}

TEST_F(LeaveInsideModalTest, TheClientGoesWhileAWindowOfThePositioningWindowWaits) {
  const Case cases[] = {
      {"the index dialog", kAddIndex, [](QWidget& modal) { return modal.objectName() == kIndexDialog; }},
      {"the closing's question", kClose, [](QWidget& modal) { return IsBoxSaying(modal, "Positioning not saved"); }},
      {"the index deletion's question", kDeleteIndex,
       [](QWidget& modal) { return IsBoxSaying(modal, "delete index Index"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameClient client;
    CXeltoServerApp app;
    ASSERT_TRUE(app.InitInstance({"Port0"}));
    ASSERT_TRUE(client.Connect(app.ListeningPort()));
    FrameWriter init(QV_SOCKET_INITXELTO);
    init.U8(100).U32(0).Text("test.cal");  // the host gives the poses; not an arm, so the indexes can be edited
    ASSERT_EQ(Request(client, init).at(1), 1);
    // One index, the index editing allowed.
    FrameWriter open(QV_SOCKET_OPENPOSITIONINGWINDOW);
    QV_INDEX record{};
    std::strcpy(record.szName, "Index");
    open.U8(0).U8(1).Bytes(&record, sizeof record).U8(1).U8(15).F64(0.0).U8(1);
    const Bytes opened = Request(client, open);
    ASSERT_EQ(opened.size(), std::size_t{QV_REPLY_WINDOW_SIZE});
    ASSERT_EQ(opened[1], 1);
    std::uint32_t handle = 0;
    std::memcpy(&handle, opened.data() + 3, 4);
    const QPointer<QWidget> window = qobject_cast<QWidget*>(platform::HandleTable::Lookup(handle));
    ASSERT_FALSE(window.isNull());
    auto* button = window->findChild<QAbstractButton*>(QString::number(c.button));
    ASSERT_TRUE(button != nullptr && button->isVisible() && button->isEnabled());

    // The person's click, then, once the window it opened waits, the client goes.
    m_script->calls.clear();
    QTimer::singleShot(0, button, [button] { uitest::WindowClick(button, Qt::LeftButton, button->rect().center()); });
    bool waited = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (waited || modal == nullptr || !c.opened(*modal)) return;
      waited = true;
      client.Close();
    });
    watch.start(10);
    // A window that never opens fails the test, not the run.
    QTimer::singleShot(20000, &watch, [&client] { client.Close(); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(app.Run(), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    watch.stop();

    EXPECT_TRUE(waited) << "the modal window never opened";
    EXPECT_LT(took, kExitTime);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a window is left";
    EXPECT_EQ(QV_IsPositioningWindowOpened(), 0) << "the core ended";
    const std::vector<std::string>& calls = m_script->calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "EndSensor"), 1) << "the core ended its sensor";
    EXPECT_TRUE(m_script->CallsOf("BeginDigitization").empty()) << "the sensor started after the client went";
  }
}

}  // namespace
