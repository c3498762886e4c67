// The exports of the library frame: message filter, last error and its text.
#include "CoreStrings.h"
#include "ExportFrame.h"
#include "LastError.h"
#include "StringTable.h"
#include "Text.h"
#include "VersionInfo.h"

#include <cstdio>
#include <cstring>
#include <string>

XELTO_DEFINE_FILE_VERSION("1.0.0.0");

namespace {

// The text most recently looked up, and the buffer handed to the host.
std::wstring g_errorText;
// The pointer returned to the host points into this buffer, and its contents are replaced by the
// next QV_GetLastErrorString call. The text is cut at 255 bytes on a character boundary.
char g_errorTextBuffer[256];

}  // namespace

// Called from ExportFrame's catch blocks, so it writes only through fputs and never throws.
void ReportExportException(const char* exportName, int code) noexcept {
  SetLastErrorCode(code);
  std::fputs("Erreur : exception interceptee dans ", stdout);
  std::fputs(exportName, stdout);
  std::fputs("\n", stdout);
}

// Runs at the start of each export, so the core's strings are registered before any work looks one
// up.
ExportResourceScope::ExportResourceScope() { RegisterCoreStrings(); }

extern "C" {

QV_API QV_BOOL QV_PreTranslateMessage(const QV_MSG* message) {
  return ExportFrame("QV_PreTranslateMessage", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.PreTranslateMessage(message) ? 1 : 0); });
}

QV_API int32_t QV_GetLastErrorCode(void) {
  return ExportFrame("QV_GetLastErrorCode", int32_t{0}, [](CQVToolkitApp&) { return TakeLastErrorCode(); });
}

QV_API const char* QV_GetLastErrorString(int32_t code) {
  // The failure value is the buffer itself, so after an exception the host gets the previous text.
  return ExportFrame("QV_GetLastErrorString", static_cast<const char*>(g_errorTextBuffer), [&](CQVToolkitApp&) {
    // A code with no string id (0) leaves g_errorText unchanged, so the host receives the most
    // recently looked-up text again.
    if (unsigned id = ErrorStringId(code)) g_errorText = platform::LoadString(id);
    const std::string text = platform::Utf8Prefix(platform::WideToUtf8(g_errorText), sizeof g_errorTextBuffer - 1);
    std::memcpy(g_errorTextBuffer, text.c_str(), text.size() + 1);
    return static_cast<const char*>(g_errorTextBuffer);
  });
}

}  // extern "C"
