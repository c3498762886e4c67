/*
 * Checks DynamicLibrary, which opens shared libraries by absolute path and looks up their symbols.
 * It also checks the helpers that validate plugin short names, build plugin file names, and find
 * the paths of the running program and of loaded modules. The C library serves as a library sure
 * to be loaded, and its path comes from the address of strlen. Symbolic links to it in a temporary
 * folder are opened as plugins.
 */
#include "DynamicLibrary.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

using namespace platform;

namespace {

// Gives an address inside the test executable itself, which ModulePathOf can map back to the
// program.
int FunctionOfThisProgram() { return 42; }

// A shared library surely present: the C library this program runs with.
std::filesystem::path CLibraryPath() { return ModulePathOf(reinterpret_cast<const void*>(&std::strlen)); }

class DynamicLibraryTest : public ::testing::Test {
 protected:
  TempFolder m_temp;
  // This member is initialised after m_temp because members are constructed in declaration order,
  // so the folder exists before its path is taken.
  std::filesystem::path m_dir{m_temp.Path()};
};

TEST_F(DynamicLibraryTest, ShortNamesAndPluginFileNames) {
  // Letters, digits and underscores are accepted. Empty names, separators, dots, spaces, non-ASCII
  // letters and control characters are refused.
  for (const wchar_t* good : {L"TDV", L"Simu", L"Faro_USB2", L"x"}) EXPECT_TRUE(IsValidShortName(good)) << good;
  for (const wchar_t* bad : {L"", L"../TDV", L"a/b", L"a.b", L"a b", L"T\u00e9", L"TDV\n", L"a\\b"})
    EXPECT_FALSE(IsValidShortName(bad));
  // The file name wraps the short name as QV<name>.so, and an invalid name gives an empty string.
  EXPECT_EQ(PluginFileName(L"TDV"), "QVTDV.so");
  EXPECT_EQ(PluginFileName(L"../TDV"), "");
}

TEST_F(DynamicLibraryTest, OpensByAbsolutePathAndFindsSymbols) {
  const auto libc = CLibraryPath();
  ASSERT_TRUE(libc.is_absolute()) << libc;
  DynamicLibrary library;
  ASSERT_TRUE(library.Open(libc)) << library.Error();
  EXPECT_TRUE(library.IsOpen());
  EXPECT_EQ(library.Path(), libc);
  using Strlen = std::size_t (*)(const char*);
  const auto strlenOfLibrary = library.SymbolAs<Strlen>("strlen");
  ASSERT_NE(strlenOfLibrary, nullptr);
  EXPECT_EQ(strlenOfLibrary("four"), 4u);
  EXPECT_EQ(library.Symbol("NoSuchExport_Xelto"), nullptr);
  // After a failed lookup, Error() names the missing symbol.
  EXPECT_NE(library.Error().find("NoSuchExport_Xelto"), std::string::npos) << library.Error();

  DynamicLibrary moved(std::move(library));
  // Moving transfers the open handle and leaves the source closed.
  EXPECT_FALSE(library.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  moved.Close();
  EXPECT_FALSE(moved.IsOpen());
  EXPECT_EQ(moved.Symbol("strlen"), nullptr);
}

TEST_F(DynamicLibraryTest, RefusesRelativePathsBadNamesAndMissingFiles) {
  DynamicLibrary library;
  EXPECT_FALSE(library.Open(CLibraryPath().filename()));  // the loader's search would decide
  EXPECT_NE(library.Error().find("absolute"), std::string::npos);
  EXPECT_FALSE(library.Open("lib/QVTDV.so"));
  EXPECT_FALSE(library.Open(m_dir / "QVMissing.so"));
  EXPECT_NE(library.Error().find("QVMissing.so"), std::string::npos) << library.Error();

  std::filesystem::create_symlink(CLibraryPath(), m_dir / "QVTDV.so");
  // QV..so is the file name that "." would produce, so refusing "." below shows that the name
  // check runs even when a matching file exists.
  std::filesystem::create_symlink(CLibraryPath(), m_dir / "QV..so");
  EXPECT_TRUE(library.OpenPlugin(m_dir, L"TDV")) << library.Error();
  EXPECT_EQ(library.Path(), m_dir / "QVTDV.so");
  EXPECT_FALSE(library.OpenPlugin(m_dir, L"."));  // refused like a missing library
  // A failed OpenPlugin leaves the library closed, even though the previous call had opened it.
  EXPECT_FALSE(library.IsOpen());
  EXPECT_FALSE(library.OpenPlugin(m_dir / "sub", L"../TDV"));
  EXPECT_FALSE(library.Error().empty());
}

TEST_F(DynamicLibraryTest, FoldersOfTheProgramAndOfModules) {
  const auto exe = ExecutablePath();
  ASSERT_TRUE(exe.is_absolute());
  // The expected name is the test binary's own file name.
  EXPECT_EQ(exe.filename(), "platform_dynamiclibrary_test");
  EXPECT_EQ(ExecutableFolder(), exe.parent_path());
  EXPECT_EQ(ModulePathOf(reinterpret_cast<const void*>(&FunctionOfThisProgram)), exe);
  EXPECT_EQ(ModuleFolderOf(reinterpret_cast<const void*>(&FunctionOfThisProgram)), exe.parent_path());
  // This program links its own copy of the platform library.
  EXPECT_EQ(CurrentModulePath(), exe);
  EXPECT_NE(CLibraryPath(), exe);
  // A null address belongs to no module and gives an empty path.
  EXPECT_TRUE(ModulePathOf(nullptr).empty());
  EXPECT_EQ(FunctionOfThisProgram(), 42);
}

}  // namespace
