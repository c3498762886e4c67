// One argument of a parsed command line: a number, an integer and a text,
// of which the parser sets the ones the token reads as.
#pragma once

#include <cstdint>
#include <string>

struct CQV_CmdArgument {
  double m_dValue = 0.0;
  std::int32_t m_nValue = 0;
  std::wstring m_strValue;
};
