// CQV_GenericSensor: the binding of a scanner-driver plug-in. Constructing it
// opens "QV" + short name + ".so" from the folder of the core library and
// binds the driver's exports by name: the 35 required ones, then the exports
// of each feature group whose feature the driver declares (IsSupported).
//
// A missing export is traced "Error: unable to load the function \"%s\"\n";
// a library that does not load or lacks an export asked for shows message
// 668 ("Unable to load the library %s. Check your installation.") and leaves
// the binding unloaded, with no library held. The creator tests IsLoaded and
// deletes an unloaded binding at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DynamicLibrary.h"
#include "Lifeline.h"
#include "ScannerDriver.h"
#include "Serializable.h"

// One pointer per driver export, named after it: null until bound, and null
// for the exports of a feature the driver does not declare.
struct ScannerDriverFunctions {
#define QV_SENSOR_MEMBER_(name, result, parameters) QV_PFN_##name name = nullptr;
#define QV_SENSOR_FEATURE_MEMBER_(feature, name, result, parameters) QV_PFN_##name name = nullptr;
  QV_DRIVER_REQUIRED_EXPORTS(QV_SENSOR_MEMBER_)
  QV_DRIVER_FEATURE_EXPORTS(QV_SENSOR_FEATURE_MEMBER_)
#undef QV_SENSOR_FEATURE_MEMBER_
#undef QV_SENSOR_MEMBER_
};

class CQV_GenericSensor : public platform::Serializable {
  XELTO_DECLARE_DYNAMIC(CQV_GenericSensor)

 public:
  // Binds the driver of the short name (see above).
  explicit CQV_GenericSensor(std::wstring shortName);
  // Frees the library when one is held.
  ~CQV_GenericSensor() override;
  CQV_GenericSensor(const CQV_GenericSensor&) = delete;
  CQV_GenericSensor& operator=(const CQV_GenericSensor&) = delete;

  // The driver named by the Sensor setting (default "TDV"). Traces
  // "<CQVToolkit INFO> (%s)...ok\n" or "...échec !\n" with the short name;
  // null, with error 34 stored, when the driver does not bind.
  static std::unique_ptr<CQV_GenericSensor> BindConfiguredDriver();

  // True only when the library loaded and every export asked for was bound.
  bool IsLoaded() const { return m_bLoaded; }
  const std::wstring& GetShortName() const { return m_strShortName; }

  // The bound exports. A feature-group export is called only after
  // IsSupported(feature) answered true.
  const ScannerDriverFunctions& Driver() const { return m_functions; }

  // The driver's answer for a feature name; false when nothing is bound.
  bool IsSupported(const char* feature) const;

  // Starts the line stream (mode 0 to 5, frequency code, decimation); true
  // when the stream started.
  bool BeginAcquisition(QV_LINE_CALLBACK onLine, std::int32_t mode, std::int32_t frequencyCode,
                        std::int32_t decimation) const;
  // Sets look-up table, laser power and integration time.
  void SetVideoSettings(std::int32_t lut, std::int32_t laserPower, std::int32_t integrationTime) const;

  // Taken before a driver call that may let other code run (a wait for the
  // unit): false afterwards when this binding went meanwhile (the core
  // ended).
  Lifeline::Watch Alive() const { return m_lifeline.Take(); }

  // Leaves the driver library loaded for the rest of the process: the next
  // binding of the same driver finds it as it was, and destroying this
  // binding frees nothing.
  void KeepLibraryLoaded();

 private:
  bool Bind();
  bool BindRequiredExports();
  bool BindFeatureExports();
  void Unbind();

  std::wstring m_strShortName;
  platform::DynamicLibrary m_library;
  bool m_bLoaded = false;
  ScannerDriverFunctions m_functions;
  Lifeline m_lifeline;
};
