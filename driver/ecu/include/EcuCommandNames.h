// The names of the unit's command codes, used in the traces of the link.
#pragma once

#include <cstdint>
#include <string>

// The name of a code; empty for the codes that have none (9 and 46 among them).
const std::wstring& EcuCommandName(std::uint8_t code);
