// The frame of every QV_ and QVHL_ export: the work runs inside the library's
// resource scope (its texts available in the selected language) on the
// application object, and no exception ever reaches the host. An exception
// stores QV_ERR_NOT_ENOUGH_MEMORY (allocation) or QV_ERR_INTERNAL_ERROR
// (anything else), prints a trace line and makes the export answer its
// failure value.
#pragma once

#include "CQVToolkitApp.h"

#include <new>
#include <utility>

// Stores the code and traces the export's name; allocates nothing.
void ReportExportException(const char* exportName, int code) noexcept;

// Makes the library's resources available to the work of an export.
class ExportResourceScope {
 public:
  ExportResourceScope();
};

template <typename Result, typename Work>
Result ExportFrame(const char* exportName, Result failure, Work&& work) noexcept {
  try {
    ExportResourceScope scope;
    return std::forward<Work>(work)(TheApp());
  } catch (const std::bad_alloc&) {
    ReportExportException(exportName, QV_ERR_NOT_ENOUGH_MEMORY);
  } catch (...) {
    ReportExportException(exportName, QV_ERR_INTERNAL_ERROR);
  }
  return failure;
}

// For exports without a result.
template <typename Work>
void ExportFrameVoid(const char* exportName, Work&& work) noexcept {
  ExportFrame(exportName, 0, [&](CQVToolkitApp& app) {
    std::forward<Work>(work)(app);
    return 0;
  });
}
