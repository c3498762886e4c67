// The port of the server's command line: "Port" and a number, default 8000.
#include "ServerCommandLine.h"

#include <gtest/gtest.h>

namespace {

// A bare "Port" takes the next argument as its number, and unrelated arguments are skipped. With
// no Port argument the default 8000 is used. Past 65535, a sign, a letter or no number at all is
// refused (nullopt).
TEST(ServerCommandLineTest, PortArgument) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::uint16_t> port;
  };
  const Case cases[] = {
      {{}, 8000},
      {{"Port9000"}, 9000},
      {{"Port", "9000"}, 9000},
      {{"-v", "Port0"}, 0},
      {{"Port65535"}, 65535},
      {{"Other"}, 8000},
      {{"Port"}, std::nullopt},
      {{"Port70000"}, std::nullopt},
      {{"PortX"}, std::nullopt},
      {{"Port-1"}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string line;
    // The joined arguments label the case that fails.
    for (const std::string& a : c.arguments) line += a + " ";
    EXPECT_EQ(PortFromCommandLine(c.arguments), c.port) << line;
  }
}

}  // namespace
