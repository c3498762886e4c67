// A host that runs Qt: the kit uses the host's application object.
#include "AppHost.h"

#include <gtest/gtest.h>

#include <QApplication>

using namespace platform;

TEST(AppHost, UsesTheApplicationOfTheHost) {
  int argc = 1;
  char name[] = "host";
  char* argv[] = {name, nullptr};
  QApplication host(argc, argv);
  EXPECT_EQ(EnsureApplication(), &host);
}
