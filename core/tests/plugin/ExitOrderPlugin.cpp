// A plug-in whose static object reports its destruction, for the test of the
// core's unload order.
#include <cstdlib>
#include <unistd.h>

namespace {

struct ReportsDestruction {
  ~ReportsDestruction() {
    if (const char* fd = std::getenv("XELTO_EXIT_ORDER_FD")) {
      static const char text[] = "plugin-destroyed\n";
      (void)::write(std::atoi(fd), text, sizeof text - 1);
    }
  }
};

ReportsDestruction g_reportsDestruction;

}  // namespace
