/*
 * Joins the arguments with spaces and finds the first "Port", even inside another word. It skips
 * spaces and tabs and parses decimal digits. With no token it returns the default port.
 */
#include "ServerCommandLine.h"

#include "XeltoProtocol.h"

#include <charconv>

std::optional<std::uint16_t> PortFromCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) line += (line.empty() ? "" : " ") + argument;
  std::size_t at = line.find("Port");
  if (at == std::string::npos) return QV_SOCKET_DEFAULT_PORT;
  at = line.find_first_not_of(" \t", at + 4);
  if (at == std::string::npos) return std::nullopt;
  std::uint16_t port = 0;
  const char* end = line.data() + line.size();
  // Characters after the digits are ignored, so "Port9000x" gives 9000. A non-digit or a value
  // above 65535 gives no value.
  const auto [next, error] = std::from_chars(line.data() + at, end, port);
  if (error != std::errc{}) return std::nullopt;
  return port;
}
