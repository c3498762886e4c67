// CQV_DialogPositioning: the positioning window (template 199). The user scans
// a reference sphere of known diameter for the current index, edits the scan
// in the 3D view, computes where the scanner sits on its carrier, checks the
// measured diameter and the form defects and saves the result into the
// index table. The scans of each index are kept in two TAZ files of the
// hardware folder, "QVSphere_<index>.taz" (saved, slot 1) and
// "QVSphere0_<index>.taz" (last used, slot 0). In automatic mode Stop
// computes, saves and closes by itself.
//
// Split by topic: this file's .cpp (creation, index controls, sphere files),
// CQV_DialogPositioningScan.cpp (Scan, Pause, Stop, scan deletion, arm
// button, keys, closing) and CQV_DialogPositioningCompute.cpp (the compute,
// its TAZ export and the saving of the result).
#pragma once

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CMatrix.h"
#include "CQV_Dialog.h"
#include "CQV_DialogViewPositioning.h"
#include "CQV_Matrix.h"

class CQV_CmdPositioning;
class CQV_File;

class CQV_DialogPositioning : public CQV_Dialog {
 public:
  static constexpr unsigned kTemplateId = 199;
  enum ControlId : int {
    IDC_COMPUTE = 1,
    IDC_CLOSE = 2,
    IDC_SPHERE_DIAMETER = 913,
    IDC_RELOAD_SCAN = 1007,
    IDC_SAVE = 1010,
    IDC_PROGRESS = 1013,
    IDC_MESSAGES = 1020,
    IDC_SWITCH_OFF = 1027,
    IDC_HELP = 1030,
    IDC_SWITCH_ON = 1034,
    IDC_STOP = 1035,
    IDC_HIDE_ORIGINAL = 1040,
    IDC_SCAN = 1044,
    IDC_PAUSE = 1050,
    IDC_SUPPORT_DIRECTION = 1051,
    IDC_VIEW = 1125,
    IDC_DELETE_SCAN = 1302,
    IDC_ADD_INDEX = 2030,
    IDC_DELETE_INDEX = 2047,
    IDC_INDEX = 15010,
    IDC_INDEX_LABEL = 15073,
    IDC_SCANNER_LABEL = 15085,
  };
  // Commands of the view's menu and keys that reach the window.
  static constexpr int ID_SCAN_COMMAND = 32898;
  static constexpr int ID_PAUSE_COMMAND = 32899;
  static constexpr int kMaxIndexes = 60;
  // The arm-button poll.
  static constexpr unsigned kArmTimer = 3;
  static constexpr std::uint32_t kArmTimerMs = 200;
  // Slots of the sphere files.
  static constexpr int kLastUsedSlot = 0;
  static constexpr int kSavedSlot = 1;
  // A sphere file counts as a scan with more stripes than this; Compute needs
  // at least kMinComputeStripes in list 0.
  static constexpr int kMinLoadedStripes = 5;
  static constexpr int kMinComputeStripes = 6;
  // Above this deviation (mm) of the measured diameter: status 4.
  static constexpr double kMaxDiameterDeviation = 1.0;
  // What a wait for the sensor (its start, its switch) locks: every control
  // that changes the index, the scan or the sensor.
  static constexpr int kSensorLocked[] = {IDC_SCAN,        IDC_PAUSE,       IDC_STOP,         IDC_INDEX,
                                          IDC_ADD_INDEX,   IDC_DELETE_INDEX, IDC_RELOAD_SCAN, IDC_DELETE_SCAN,
                                          IDC_COMPUTE,     IDC_SAVE,        IDC_SWITCH_ON,    IDC_SWITCH_OFF};

  CQV_DialogPositioning(QWidget* parent, CQV_CmdPositioning* command);

  CQV_DialogViewPositioning& GetView() const { return *m_pView; }
  const CQV_Matrix& GetPositioningMatrix() const { return m_PositioningMatrix; }
  double GetStandardDeviation() const { return m_dStandardDeviation; }
  double GetFormDefect() const { return m_dFormDefect; }
  double GetFormDefectWithoutNoise() const { return m_dFormDefectNoNoise; }
  bool IsSaved() const { return m_bSaved != 0; }

  // The sphere file of the current index in a slot; empty without an index
  // or for an index name that cannot be part of a file name.
  std::string SphereFilePath(int slot) const;
  // The status of a measured-minus-nominal diameter: 0 within 1 mm, else 4.
  static std::uint8_t DiameterStatus(double deviation);
  // The compute's result line: diameter, deviation with its sign ('+' only
  // above 0) and standard deviation.
  static std::wstring DiameterMessage(double measured, double deviation, double sigma);

  // The operations of the buttons.
  void Scan();
  void Pause();
  void Stop();
  virtual void ReloadScan();
  virtual void DeleteScan();
  virtual void SavePositioning();
  void LoadSphereScan(int slot);
  void SaveSphereScans(int slot);
  // The identification's final tables as "Arm Positioning Sphere"; without a
  // pose row the file is deleted.
  void SaveAsTAZ(const std::string& path, const CMatrix& points, const CMatrix& poses);

 protected:
  bool OnInitDialog() override;
  // The compute.
  void OnOK() override;
  void OnCancel() override;
  // A window that goes without its Close (the host destroyed it) has its
  // command end what it left, once the event loop runs again.
  void OnDestroy() override;
  bool OnCommand(int id, unsigned code) override;
  void OnTimer(platform::WParam number) override;
  bool PreTranslateKeyDown(std::uint32_t virtualKey) override;

 private:
  // Shows, fills and enables the index list, Add and Delete.
  void RefreshIndexControls();
  // Index list, Add and Delete follow the table, or stay disabled while a
  // scan records or pauses (its lines belong to the index it started on);
  // so do Reload and Delete scan, which would replace the lines that scan
  // records into and leave it without its Stop.
  void LockIndexControls(bool locked);
  // Once the core has ended (its commands and this window stay), the
  // window only ends or shows: a command that would scan, compute, store,
  // change the indexes or their scans or drive the sensor is refused with
  // the core's trace and error 24 (true then).
  bool RefusedWithoutCore(int id);
  // Forgets the computed result: empty message box, Save disabled.
  void ClearResult();
  // The sphere diameter was given by the host: its edit stays disabled.
  bool IsDiameterFixed() const;
  // The diameter typed (mm). A text that is no diameter puts the warning and
  // "%s is not a valid number" into the message box, sets status 2, focuses
  // the edit and answers nothing.
  std::optional<double> ReadDiameter();
  // What Scan and Close do with the diameter text they store: store it when
  // it is a diameter; otherwise a person's window refuses (ReadDiameter) and
  // an automatic one goes on, keeping the stored text (its compute reports
  // the diameter with status 2).
  enum class DiameterUse { kStore, kRefuse, kKeep };
  DiameterUse CheckDiameterToStore();
  // The state "ready to scan": Scan enabled, Stop checked, the index's
  // matrix as positioning matrix, the sensor started, the arm polled.
  void EnterReadyToScan();
  // A sphere file opened for reading; null when it is absent or unreadable.
  static std::unique_ptr<CQV_File> OpenSphereFile(const std::string& path);
  // Its info block: the positioning matrix its stripes were shown with.
  static CQV_Matrix SphereFileMatrix(const CQV_File& file);
  // Adds its stripes to a view list, placed with the positioning matrix;
  // answers their number.
  int AddSphereFileStripes(CQV_File& file, int list, const CQV_Matrix& positioningMatrix);
  void EnableComputeForStripes();
  void FitView();
  void StartArmTimer();
  void StopArmTimer();
  void AppendMessage(const std::wstring& text);
  void SetProgress(int position);
  void StepProgress();
  void SelectIndex();
  void AddIndex();
  void DeleteIndex();
  void SwitchSensor(bool on);
  void ShowHelp();
  // The compute's controls disabled while it runs.
  void EnableComputeControls(bool enable);
  // The fits of a computed scan: standard deviation, form defects, deviation.
  void MeasureSphere(double diameter);

  QPointer<CQV_DialogViewPositioning> m_pView;
  CQV_Matrix m_PositioningMatrix;
  CQV_CmdPositioning* m_pCommand;
  double m_dStandardDeviation = 0.0;
  double m_dFormDefect = 0.0;
  double m_dFormDefectNoNoise = 0.0;
  std::uint8_t m_bSaved = 0;
  std::uint8_t m_bNewScanPending = 0;
  std::uint8_t m_bArmTimerActive = 0;
  std::uint8_t m_bIndexLocked = 0;  // a scan records or pauses
  std::uint8_t m_bResultComputed = 0;  // the mounting shown was computed from the scan shown
  std::uint8_t m_bDigitizing = 0;  // the sensor was started for a new scan here
  std::uint8_t m_bClosing = 0;       // Close was answered: it runs once
  std::uint8_t m_bCommandEnded = 0;  // Close ended the command
};
