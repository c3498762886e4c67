// The file version of a deliverable, compiled into its file as a marker that
// GetFileVersionString (FileUtils.h) finds in the file's bytes:
//
//   "XELTO_FILE_VERSION=" + version + '\0'
//
// Each deliverable puts one XELTO_DEFINE_FILE_VERSION("1.0.0.0") in one of its
// own source files (the marker must live in the deliverable itself, not in a
// static library whose object may be left out by the linker).
#pragma once

#define XELTO_FILE_VERSION_PREFIX "XELTO_FILE_VERSION="

#define XELTO_DEFINE_FILE_VERSION(version)                                         \
  extern "C" __attribute__((used, visibility("hidden"), section(".xelto_version"))) \
  const char xelto_file_version_marker[] = XELTO_FILE_VERSION_PREFIX version
