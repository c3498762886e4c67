// A stand-in for xterm in slave mode: it announces a window id on the
// pseudo-terminal as xterm does, records its arguments in
// $XELTO_TEST_TERMINAL.args and copies what the terminal would show into
// $XELTO_TEST_TERMINAL.
#pragma once

#include <filesystem>
#include <fstream>

inline void InstallFakeTerminal(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path script = folder / "xterm";
  std::ofstream(script) << "#!/bin/sh\n"
                           "echo \"$@\" > \"$XELTO_TEST_TERMINAL.args\"\n"
                           "for a in \"$@\"; do case \"$a\" in -S*) fd=\"${a##*/}\";; esac; done\n"
                           "printf '4242\\n' >&\"$fd\"\n"
                           "exec /bin/cat <&\"$fd\" > \"$XELTO_TEST_TERMINAL\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}
