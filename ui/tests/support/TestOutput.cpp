/*
 * Picks the output folder for each test program, creating it on every call, and writes PNG
 * pictures into it. It fails the running test when a picture is empty or cannot be written.
 */
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace uitest {

namespace {

std::string ProgramName() {
  std::error_code error;
  // Reads the executable's link on Linux. When that fails, the folder is named ui_test instead.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("ui_test") : exe.filename().string();
}

}  // namespace

std::filesystem::path TestOutputFolder() {
  const char* root = std::getenv("XELTO_TEST_OUTPUT_DIR");
  std::filesystem::path folder = (root && *root) ? std::filesystem::path(root) : "test-output";
  folder /= ProgramName();
  std::filesystem::create_directories(folder);
  return folder;
}

std::filesystem::path SavePicture(const QImage& picture, const std::string& name) {
  const std::filesystem::path path = TestOutputFolder() / (name + ".png");
  EXPECT_FALSE(picture.isNull()) << name << ": nothing to save";
  EXPECT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG")) << "cannot write " << path;
  return path;
}

}  // namespace uitest
