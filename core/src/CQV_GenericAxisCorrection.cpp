#include "CQV_GenericAxisCorrection.h"

#include <cstdlib>
#include <memory>

#include "LibraryExit.h"

namespace {

// The kept plug-in and the description that keeps it. Plain pointers, so that
// nothing here is destroyed at exit before a static machine that releases it.
CQV_GenericAxisCorrection* g_kept = nullptr;
const void* g_keptOwner = nullptr;

void ReleaseKeptAtExit() { CQV_GenericAxisCorrection::ReleaseKept(); }

}  // namespace

CQV_GenericAxisCorrection::CQV_GenericAxisCorrection() {
  if (!m_library.Open(CoreFolder() / QV_AXIS_CORRECTION_FILE)) return;
  LibraryExit::PluginLoaded();
  m_begin = m_library.SymbolAs<QV_AxisCorrectionBegin>("Begin");
  m_end = m_library.SymbolAs<QV_AxisCorrectionEnd>("End");
  m_doCorrection = m_library.SymbolAs<QV_AxisCorrectionApply>("DoCorrection");
  m_undoCorrection = m_library.SymbolAs<QV_AxisCorrectionApply>("UnDoCorrection");
}

CQV_GenericAxisCorrection::~CQV_GenericAxisCorrection() = default;

bool CQV_GenericAxisCorrection::IsComplete() const {
  return IsLoaded() && m_begin && m_end && m_doCorrection && m_undoCorrection;
}

int CQV_GenericAxisCorrection::Begin() { return m_begin ? m_begin() : -1; }

void CQV_GenericAxisCorrection::End() {
  if (m_end) m_end();
}

void CQV_GenericAxisCorrection::DoCorrection(double values[6]) {
  if (m_doCorrection) m_doCorrection(values);
}

void CQV_GenericAxisCorrection::UnDoCorrection(double values[6]) {
  if (m_undoCorrection) m_undoCorrection(values);
}

std::filesystem::path CQV_GenericAxisCorrection::CoreFolder() {
  return platform::ModuleFolderOf(reinterpret_cast<const void*>(&CQV_GenericAxisCorrection::CoreFolder));
}

CQV_GenericAxisCorrection* CQV_GenericAxisCorrection::GetKept() { return g_kept; }

bool CQV_GenericAxisCorrection::ReloadKept(const void* owner) {
  ReleaseKept();
  auto plugin = std::make_unique<CQV_GenericAxisCorrection>();
  // An incomplete plug-in is never called, not even its Begin.
  if (!plugin->IsComplete() || plugin->Begin() == -1) return false;
  g_kept = plugin.release();
  g_keptOwner = owner;
  // At exit the plug-in is ended before its own static objects are destroyed.
  std::atexit(&ReleaseKeptAtExit);
  return true;
}

void CQV_GenericAxisCorrection::ReleaseKept() {
  std::unique_ptr<CQV_GenericAxisCorrection> plugin(g_kept);
  g_kept = nullptr;
  g_keptOwner = nullptr;
  if (plugin) plugin->End();
}

void CQV_GenericAxisCorrection::ReleaseKeptOf(const void* owner) {
  if (g_kept && g_keptOwner == owner) ReleaseKept();
}
