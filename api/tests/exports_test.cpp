// libXeltoCore.so exports exactly its C API, the functions XeltoCore.h
// declares, and the twelve tolerance functions: nothing of its classes, of
// the standard library or of the toolkits it links.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "DynamicLibrary.h"
#include "ElfSymbols.h"
#include "ToleranceExports.h"

namespace {

// The names of the functions the header declares with QV_API.
std::set<std::string> DeclaredFunctions(const std::filesystem::path& header) {
  std::ifstream file(header);
  std::stringstream text;
  text << file.rdbuf();
  const std::string source = text.str();
  const std::regex declaration(R"(\bQV_API\s[^;(]*\b(QV(?:HL)?_\w+)\s*\()");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(source.begin(), source.end(), declaration); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

TEST(CoreExports, TheLibraryExportsItsCApiAndTheTolerancesOnly) {
  const char* sourceDir = std::getenv("XELTO_TEST_SOURCE_DIR");
  ASSERT_NE(sourceDir, nullptr);
  const std::set<std::string> api = DeclaredFunctions(std::filesystem::path(sourceDir) / "api/include/XeltoCore.h");
  ASSERT_TRUE(api.count("QV_InitXELTO") && api.count("QV_GetLastErrorCode")) << "the header's declarations were not read";
  elfsymbols::ExpectExactExports(platform::ExecutableFolder() / "libXeltoCore.so", WithToleranceExports(api));
}

}  // namespace
