/*
 * Binds a scanner-driver plug-in by export name from two macro-built tables. Required exports are
 * always bound; feature exports are bound group by group, only when the driver's IsSupported
 * reports that group's feature. The constructor runs Bind. On any failure it shows the not-loaded
 * message and Unbind clears the table and closes the library, so a binding holds either everything
 * it asked for or nothing. BindConfiguredDriver wraps this for the Sensor setting and reports
 * failure through the last-error code.
 */
#include "CQV_GenericSensor.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "LastError.h"
#include "NamedSettings.h"
#include "PluginLibrary.h"
#include "PluginStrings.h"
#include "Text.h"
#include "XeltoCoreTypes.h"

XELTO_IMPLEMENT_DYNAMIC(CQV_GenericSensor, platform::Serializable)

namespace {

// One export to bind: its feature (null for a required export), its name and
// where its address goes.
struct ExportBinding {
  const char* feature;
  const char* name;
  void (*store)(ScannerDriverFunctions& functions, void* address);
};

// Each macro turns one entry of the driver's export lists into an ExportBinding. Its lambda casts
// the found address to that export's own pointer type and stores it in the member of the same
// name.
#define QV_REQUIRED_BINDING_(name, result, parameters)                    \
  {nullptr, #name, [](ScannerDriverFunctions& functions, void* address) { \
     functions.name = reinterpret_cast<QV_PFN_##name>(address);           \
   }},
#define QV_FEATURE_BINDING_(feature, name, result, parameters)            \
  {feature, #name, [](ScannerDriverFunctions& functions, void* address) { \
     functions.name = reinterpret_cast<QV_PFN_##name>(address);           \
   }},
// BindFeatureExports groups runs of equal feature names, so the exports of one feature must sit
// next to each other; a feature split in two places is checked and bound as two groups.
const ExportBinding kRequiredExports[] = {QV_DRIVER_REQUIRED_EXPORTS(QV_REQUIRED_BINDING_)};
const ExportBinding kFeatureExports[] = {QV_DRIVER_FEATURE_EXPORTS(QV_FEATURE_BINDING_)};
#undef QV_FEATURE_BINDING_
#undef QV_REQUIRED_BINDING_

// Libraries kept loaded after their binding was dropped, until the process ends.
std::vector<platform::DynamicLibrary>& KeptLibraries() {
  // Allocated and never deleted, so the kept libraries are not closed by static destruction at
  // exit.
  static auto* kept = new std::vector<platform::DynamicLibrary>;
  return *kept;
}

// Looks up every export of the list, tracing each one that is missing; true
// when all were found.
bool BindExports(platform::DynamicLibrary& library, std::span<const ExportBinding> exports,
                 ScannerDriverFunctions& functions) {
  bool complete = true;
  // A miss does not stop the loop, so every missing name is traced in one pass, not just the
  // first.
  for (const ExportBinding& binding : exports) {
    void* address = library.Symbol(binding.name);
    if (!address) {
      std::printf("Error: unable to load the function \"%s\"\n", binding.name);
      complete = false;
      continue;
    }
    binding.store(functions, address);
  }
  return complete;
}

}  // namespace

CQV_GenericSensor::CQV_GenericSensor(std::wstring shortName) : m_strShortName(std::move(shortName)) {
  if (Bind()) {
    m_bLoaded = true;
    return;
  }
  // Whatever was partly bound is dropped, leaving IsLoaded false and no library held.
  ShowLibraryMessage(IDS_LIBRARY_NOT_LOADED, PluginDisplayName(m_strShortName));
  Unbind();
}

CQV_GenericSensor::~CQV_GenericSensor() = default;

std::unique_ptr<CQV_GenericSensor> CQV_GenericSensor::BindConfiguredDriver() {
  const std::wstring shortName = GetSensor();
  auto sensor = std::make_unique<CQV_GenericSensor>(shortName);
  // Converted to UTF-8 only for the printf traces below.
  const std::string name = platform::WideToUtf8(shortName);
  if (sensor->IsLoaded()) {
    std::printf("<CQVToolkit INFO> (%s)...ok\n", name.c_str());
    return sensor;
  }
  std::printf("<CQVToolkit INFO> (%s)...échec !\n", name.c_str());
  SetLastErrorCode(QV_ERR_SENSOR_LOAD);
  return nullptr;
}

bool CQV_GenericSensor::Bind() {
  const std::filesystem::path folder = platform::CurrentModulePath().parent_path();
  if (!OpenPluginLibrary(folder, m_strShortName, m_library)) return false;
  // Feature exports are bound only when all required ones were, because && stops at the first
  // failure; BindFeatureExports asks IsSupported through the bound table.
  return BindRequiredExports() && BindFeatureExports();
}

bool CQV_GenericSensor::BindRequiredExports() { return BindExports(m_library, kRequiredExports, m_functions); }

bool CQV_GenericSensor::BindFeatureExports() {
  const std::span<const ExportBinding> all(kFeatureExports);
  // Walks runs of equal feature names: features A, A, B give first 0 and end 2 for A, then first 2
  // and end 3 for B.
  for (std::size_t first = 0; first < all.size();) {
    const char* feature = all[first].feature;
    std::size_t end = first;
    while (end < all.size() && std::strcmp(all[end].feature, feature) == 0) ++end;
    // An unsupported feature's group is skipped and its pointers stay null; a supported group with
    // a missing export fails the whole bind.
    if (IsSupported(feature) && !BindExports(m_library, all.subspan(first, end - first), m_functions)) return false;
    first = end;
  }
  return true;
}

void CQV_GenericSensor::Unbind() {
  m_functions = ScannerDriverFunctions{};
  m_library.Close();
  m_bLoaded = false;
}

bool CQV_GenericSensor::IsSupported(const char* feature) const {
  // False when IsSupported itself is unbound; any nonzero driver answer counts as true.
  return m_functions.IsSupported && m_functions.IsSupported(feature) != 0;
}

bool CQV_GenericSensor::BeginAcquisition(QV_LINE_CALLBACK onLine, std::int32_t mode, std::int32_t frequencyCode,
                                         std::int32_t decimation) const {
  // Answers false without calling when the export is unbound.
  return m_functions.BeginAcquisition && m_functions.BeginAcquisition(onLine, mode, frequencyCode, decimation) != 0;
}

void CQV_GenericSensor::SetVideoSettings(std::int32_t lut, std::int32_t laserPower,
                                         std::int32_t integrationTime) const {
  // The driver's fourth argument is always passed as 0.
  if (m_functions.SetVideoSettings) m_functions.SetVideoSettings(lut, laserPower, integrationTime, 0);
}

void CQV_GenericSensor::KeepLibraryLoaded() {
  // Only an open library is moved into the kept list; m_functions is left as it is, still pointing
  // into the kept library.
  if (m_library.IsOpen()) KeptLibraries().push_back(std::move(m_library));
}
