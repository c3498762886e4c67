// The server's classes in the test process, serving a client over loopback:
// a request whose core call runs a modal dialog (the drawing parameters)
// keeps the frames that come meanwhile in the ring, unanswered, until a
// person closes the dialog; then the request is answered and the frames that
// waited after it, in order.
#include "CXeltoServerApp.h"
#include "ServerTestSupport.h"

#include "LibraryDialogUser.h"
#include "TempRegistry.h"

#include "AppHost.h"
#include "MessageBox.h"
#include "MessagePump.h"
#include "XeltoCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using servertest::Bytes;
using servertest::FrameClient;

constexpr unsigned kDrawingParametersTemplate = 15020;

// [42][24] and its reply.
FrameWriter ErrorStringRequest() {
  FrameWriter request(QV_SOCKET_GETLASTERRORSTRING);
  request.U8(QV_ERR_NOT_INITIALIZED);
  return request;
}
Bytes ErrorStringReply() {
  const std::string text = "XELTO Toolkit not initialized";
  Bytes reply{QV_SOCKET_GETLASTERRORSTRING, 1, 0};
  reply.insert(reply.end(), text.begin(), text.end());
  reply.push_back(0);
  return reply;
}

// While the drawing parameters' dialog is open the client sends `waiting`
// requests [42][24]: none is answered until the dialog is closed, then the
// dialog's request is answered and every waiting one after it. More than a
// ring of them (6 bytes each) stay partly in the socket until the ring has
// room again.
TEST(ModalRequestTest, FramesThatComeWhileAModalDialogRunsWaitForItsAnswer) {
  for (const std::size_t waiting : {std::size_t{1}, std::size_t{QV_FRAME_RING_CAPACITY / 6 + 100}}) {
    SCOPED_TRACE(waiting);
    TempRegistry registry;  // the dialog's settings are saved in a store of the test's own
    platform::EnsureApplication();
    FrameClient client;  // outlives the server: the test's end is not the client's departure
    CXeltoServerApp app;
    ASSERT_TRUE(app.InitInstance({"Port0"}));
    ASSERT_TRUE(client.Connect(app.ListeningPort()));

    Bytes requests;
    FrameWriter error = ErrorStringRequest();
    for (std::size_t i = 0; i < waiting; ++i) requests.insert(requests.end(), error.Frame().begin(), error.Frame().end());
    bool silentWhileOpen = false;
    LibraryDialogUser user(kDrawingParametersTemplate, {[&](QWidget& dialog) {
                             ASSERT_TRUE(client.SendBytes(requests));
                             // The loop runs (and the server receives) while the dialog is open.
                             platform::MessagePump::Instance().Run(300, [] { return false; });
                             silentWhileOpen = client.StaysSilent(0);
                             LibraryDialogUser::Click(dialog, platform::IDCANCEL);
                           }});
    FrameWriter drawing(QV_SOCKET_OPENDRAWINGPARAMETERSWINDOW);
    ASSERT_TRUE(client.Send(drawing));
    // The replies are taken as they come, while the loop runs.
    std::vector<Bytes> replies;
    platform::MessagePump::Instance().Run(20000, [&] {
      while (std::optional<Bytes> reply = client.Next(0)) replies.push_back(std::move(*reply));
      return replies.size() == waiting + 1;
    });

    EXPECT_EQ(user.Answered(), 1);
    EXPECT_TRUE(silentWhileOpen) << "a frame was answered while the dialog ran";
    ASSERT_EQ(replies.size(), waiting + 1);
    EXPECT_EQ(replies[0], (Bytes{QV_SOCKET_OPENDRAWINGPARAMETERSWINDOW, 1, 0}));
    const Bytes expected = ErrorStringReply();
    EXPECT_EQ(std::count(replies.begin() + 1, replies.end(), expected), std::ptrdiff_t(waiting));
    EXPECT_TRUE(client.StaysSilent(0));
  }
}

}  // namespace
