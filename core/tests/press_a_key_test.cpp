// The wait for a key at unload happens only with a terminal on standard input.
#include "PressAKey.h"
#include "support/ForkChild.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PressAKeyTest, NeverWaitsWithoutATerminal) {
  EXPECT_EQ(RunInChild([] {
              int pipeFds[2];
              CHILD_EXPECT(::pipe(pipeFds) == 0);
              DetachFromTerminal();  // standard input is /dev/null: a read would end at once anyway
              ::dup2(pipeFds[0], STDIN_FILENO);  // a pipe with no writer data: a read would block
              CHILD_EXPECT(!PressAKeyToExit());
              return 0;
            }),
            0);
}

TEST(PressAKeyTest, WaitsForOneKeyFromATerminal) {
  EXPECT_EQ(RunInChild([] {
              int master = -1, slave = -1;
              CHILD_EXPECT(OpenPseudoTerminal(master, slave));
              ::dup2(slave, STDIN_FILENO);
              ::dup2(slave, STDOUT_FILENO);
              CHILD_EXPECT(::write(master, "k", 1) == 1);  // one key, no end of line
              CHILD_EXPECT(PressAKeyToExit());
              const std::string prompt = "Press a key to exit . . .";
              CHILD_EXPECT(ReadUntil(master, prompt).find(prompt) != std::string::npos);
              return 0;
            }),
            0);
}

}  // namespace
