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

#include <cstring>
#include <string>

namespace {

using servertest::Bytes;
using servertest::FrameClient;

constexpr unsigned kDrawingParametersTemplate = 15020;

TEST(ModalRequestTest, FramesThatComeWhileAModalDialogRunsWaitForItsAnswer) {
  TempRegistry registry;  // the dialog's settings are saved in a store of the test's own
  platform::EnsureApplication();
  FrameClient client;  // outlives the server: the test's end is not the client's departure
  CXeltoServerApp app;
  ASSERT_TRUE(app.InitInstance({"Port0"}));
  ASSERT_TRUE(client.Connect(app.ListeningPort()));

  FrameWriter error(QV_SOCKET_GETLASTERRORSTRING);
  error.U8(QV_ERR_NOT_INITIALIZED);
  bool silentWhileOpen = false;
  LibraryDialogUser user(kDrawingParametersTemplate, {[&](QWidget& dialog) {
                           ASSERT_TRUE(client.Send(error));
                           // The loop runs (and the server receives) while the dialog is open.
                           platform::MessagePump::Instance().Run(300, [] { return false; });
                           silentWhileOpen = client.StaysSilent(0);
                           LibraryDialogUser::Click(dialog, platform::IDCANCEL);
                         }});
  FrameWriter drawing(QV_SOCKET_OPENDRAWINGPARAMETERSWINDOW);
  ASSERT_TRUE(client.Send(drawing));
  // Both replies go out from the handler that ran the dialog.
  platform::MessagePump::Instance().Run(20000, [&] { return user.Answered() == 1 && !client.StaysSilent(0); });

  EXPECT_EQ(user.Answered(), 1);
  EXPECT_TRUE(silentWhileOpen) << "a frame was answered while the dialog ran";
  EXPECT_EQ(client.Next(1000), (Bytes{QV_SOCKET_OPENDRAWINGPARAMETERSWINDOW, 1, 0}));
  const std::string text = "XELTO Toolkit not initialized";
  Bytes expected{QV_SOCKET_GETLASTERRORSTRING, 1, 0};
  expected.insert(expected.end(), text.begin(), text.end());
  expected.push_back(0);
  EXPECT_EQ(client.Next(1000), expected);
  EXPECT_TRUE(client.StaysSilent(0));
}

}  // namespace
