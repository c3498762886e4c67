// Where the window and view tests leave what a reader may want to look at:
// screenshots and rendered pictures, one folder per test program.
#pragma once

#include <QImage>

#include <filesystem>
#include <string>

namespace uitest {

// $XELTO_TEST_OUTPUT_DIR/<program>/ when that variable is set, else
// test-output/<program>/ under the working folder (bin/ under CTest); made
// on first use.
std::filesystem::path TestOutputFolder();

// Saves `picture` as <TestOutputFolder>/<name>.png and answers its path;
// fails the running test when the picture cannot be written.
std::filesystem::path SavePicture(const QImage& picture, const std::string& name);

}  // namespace uitest
