// A host of libXeltoApi.so for the calls that end their process, and a host
// that crashes:
//   clientapi_test_host SERVER end [STATE]   starts the server, then
//                                             QVHL_EndXELTO(STATE, else 1)
//                                             (which must end this program with 0)
//   clientapi_test_host SERVER hold           starts the server, then stops
//                                             itself (SIGSTOP) for its parent
//                                             to see, and waits to be killed
// Exit 3 when the server did not start, 4 when QVHL_EndXELTO returned.
#include "XeltoApi.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[2], "hold") == 0) {
    if (!XeltoApi_StartServer(argv[1])) return 3;
    std::raise(SIGSTOP);
    for (;;) ::pause();
  }
  if (argc < 3 || argc > 4 || std::strcmp(argv[2], "end") != 0) return 2;
  const auto state = static_cast<uint8_t>(argc == 4 ? std::atoi(argv[3]) : 1);
  if (!XeltoApi_StartServer(argv[1])) return 3;
  QVHL_EndXELTO(state);
  return 4;
}
