// The server's command line: the token "Port" (case-sensitive) followed by
// the port number, e.g. "Port9000"; without it the port is 8000.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The port the arguments ask for; no value when "Port" is followed by no
// number of 0 to 65535 (0: any free port, printed once listening).
std::optional<std::uint16_t> PortFromCommandLine(const std::vector<std::string>& arguments);
