// CQV_GenericAxisCorrection: the binding of the optional axis-correction
// plug-in (AxisCorrectionPlugin.h), and the one instance the core keeps,
// process-wide, while a machine load accepted it.
//
// The plug-in is opened by absolute path only, from the folder of the module
// that carries the core's code, never by bare name or from the current
// folder.
#pragma once

#include <filesystem>

#include "AxisCorrectionPlugin.h"
#include "DynamicLibrary.h"

class CQV_GenericAxisCorrection {
 public:
  // Opens QVPemAxisCorrection.so of the core's folder and binds Begin, End,
  // DoCorrection and UnDoCorrection; a missing file leaves it unloaded.
  CQV_GenericAxisCorrection();
  // Releases the library (End is the owner's business).
  virtual ~CQV_GenericAxisCorrection();
  CQV_GenericAxisCorrection(const CQV_GenericAxisCorrection&) = delete;
  CQV_GenericAxisCorrection& operator=(const CQV_GenericAxisCorrection&) = delete;

  bool IsLoaded() const { return m_library.IsOpen(); }
  // Loaded with all four functions bound.
  bool IsComplete() const;

  // Each calls the plug-in's function when it is bound; otherwise Begin
  // answers -1 and the others leave the values as they are.
  virtual int Begin();
  virtual void End();
  virtual void DoCorrection(double values[6]);
  virtual void UnDoCorrection(double values[6]);

  // The folder of the module that carries the core's code.
  static std::filesystem::path CoreFolder();

  // The kept plug-in, or null.
  static CQV_GenericAxisCorrection* GetKept();
  // Ends and releases the kept plug-in, then opens the one of the core's
  // folder and keeps it when it is complete and its Begin does not answer
  // -1. owner names the machine description that keeps it. True when a
  // plug-in is kept.
  static bool ReloadKept(const void* owner);
  // Ends and releases the kept plug-in.
  static void ReleaseKept();
  // As ReleaseKept, when owner is the one that kept it.
  static void ReleaseKeptOf(const void* owner);

 private:
  platform::DynamicLibrary m_library;
  QV_AxisCorrectionBegin m_begin = nullptr;
  QV_AxisCorrectionEnd m_end = nullptr;
  QV_AxisCorrectionApply m_doCorrection = nullptr;
  QV_AxisCorrectionApply m_undoCorrection = nullptr;
};
