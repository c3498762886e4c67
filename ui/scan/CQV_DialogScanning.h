// CQV_DialogScanning: the scanning window (template 15005), the modeless
// window of the scan command. It shows the lines of the running scan in a 3D
// view, lets the user choose pitch, decimation, frequency or synchronous
// acquisition ("&Optimized Frequency") and the index to scan, shows the
// stripe and point counts, the measured line rate and, for counter machines,
// the six axis values, and offers the view's rectangle and lasso selection.
// Record, Pause and Stop drive the command; Stop also stores the chosen
// values as settings and hides the window, whose view keeps the finished scan
// for the core's laser-line API until the next scanning window replaces it.
#pragma once

#include <QPointer>

#include <array>
#include <cstdint>
#include <string>

#include "CQV_CmdScan.h"
#include "CQV_CmdSetup.h"
#include "CQV_Dialog.h"

class CQV_DialogViewPositioning;

class CQV_DialogScanning : public CQV_Dialog {
 public:
  static constexpr unsigned kTemplateId = 15005;
  enum ControlId : int {
    IDC_VIEW = 1125,
    IDC_SELECTION_GROUP = 15033,
    IDC_RECTANGLE = 15021,
    IDC_LASSO = 15023,
    IDC_SELECT_INSIDE = 15025,
    IDC_SELECT_OUTSIDE = 15031,
    IDC_DIGITIZATION_GROUP = 15042,
    IDC_INDEX_LABEL = 15043,
    IDC_INDEX = 15010,
    IDC_PITCH_LABEL = 15044,
    IDC_PITCH = 15001,
    IDC_DECIMATION_LABEL = 15045,
    IDC_DECIMATION = 15003,
    IDC_FREQUENCY_LABEL = 15050,
    IDC_FREQUENCY = 15004,
    IDC_LINE_RATE = 15011,
    IDC_OPTIMIZED = 1042,
    IDC_STOP = 1035,
    IDC_RECORD = 1044,
    IDC_PAUSE = 1050,
    IDC_AXES = 1025,
    IDC_STATUS = 15041,
    IDC_STRIPES = 15040,
    IDC_POINTS = 15035,
    IDC_AXES_GROUP = 15061,
  };
  // The axis fields and their labels, X Y Z A B C.
  static constexpr std::array<int, 6> kAxisFields = {15051, 15052, 15053, 15054, 15055, 15060};
  static constexpr std::array<int, 6> kAxisLabels = {15062, 15063, 15064, 15065, 15070, 15071};
  // Width of the machine-axes panel, the room right of the view without and
  // with it, and the smallest window, in pixels for texts that fit (the
  // panels widen for longer ones).
  static constexpr int kAxesPanelWidth = 132;
  static constexpr int kRightWithoutAxes = 175;
  static constexpr int kRightWithAxes = 303;
  static constexpr int kMinimumWidth = 312;
  static constexpr int kMinimumHeight = 380;
  // The window as it opens, before the axes panel is taken off its width.
  static constexpr int kInitialWidth = 640;
  static constexpr int kInitialHeight = 420;
  // The arm button's poll.
  static constexpr unsigned kArmTimer = 3;
  static constexpr std::uint32_t kArmPollMs = 200;

  CQV_DialogScanning(QWidget* parent, CQV_CmdScan* command);

  // Refills the frequency list from the driver's authorized frequencies.
  void RefreshFrequencies();
  // The six counter values into the axis fields (those that changed).
  void ShowAxisValues(const double values[6]);
  // The measured line rate into its field.
  void ShowLineRate(int rate);
  // Counts the stripes of the view and adds `added` points; -1 recounts the
  // points too.
  void UpdateCounters(int added);
  // The stripe and point counts into their fields.
  void ShowCounts(int stripes, int points);

  // Record, Pause and Stop, as their buttons run them.
  void Record();
  void Pause();
  void Stop();

  // The view while the window exists.
  CQV_DialogViewPositioning* GetView() const;
  bool IsRecording() const { return m_bRecording != 0; }
  // Stop ran: the window is hidden for good.
  bool IsStopped() const { return m_bStopped != 0; }
  int GetFrequencyOffset() const { return m_nFrequencyOffset; }
  int GetStripeCount() const { return m_nStripes; }
  int GetPointCount() const { return m_nPoints; }
  bool AreAxesShown() const { return m_bAxesShown != 0; }
  // The room right of the view: its panels, widened for their texts.
  int RightPanelWidth() const;
  // A width or offset in the panels, widened for their texts.
  int PanelX(int pixels) const;

 protected:
  bool OnInitDialog() override;
  // OK (Enter) records; Cancel (Escape, the close box) stops.
  void OnOK() override;
  // Enter that no control took: OnOK.
  void OnEnterKey() override;
  void OnCancel() override;
  bool OnCommand(int id, unsigned code) override;
  void OnTimer(platform::WParam number) override;
  // Any key recounts the stripes and points (after a deletion by Delete).
  bool PreTranslateKeyDown(std::uint32_t virtualKey) override;
  void OnDestroy() override;
  // The window's resize: the layout below.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void InitSelectionTools();
  void InitDecimations();
  void InitIndexes();
  void InitAcquisitionKinds();
  void ShowOptimizedFrequency(bool optimized);
  void ChooseSelectMode(bool lasso);
  void ChooseSelectInside(bool inside);
  void ToggleAxes();
  // Places the view and the controls for a client area of w x h.
  void Layout(int w, int h);
  // Widens the panels right of the view (and the window, and its minimum)
  // until every text and the fields' longest values show whole.
  void FitPanelToTexts();
  // How much wider the pitch, line rate and axis fields must be for their
  // longest values.
  double FieldWidening() const;
  // The width of a field below the view: its longest text whole.
  int CountFieldWidth(int id) const;
  // The right edge of the fields below the view.
  int CountsRight() const;
  void StoreSettings();
  // Locks a shown video-settings window until the lock goes.
  [[nodiscard]] ScanVideoLock LockVideo() const;
  bool HasArm() const;

  CQV_CmdScan* m_pCommand;
  CQV_CmdSetup m_settings;
  QPointer<CQV_DialogViewPositioning> m_pView;
  std::wstring m_strAxesShow;
  std::wstring m_strAxesHide;
  std::uint8_t m_bRecording = 0;
  int m_nStripes = 0;
  int m_nPoints = 0;
  int m_nFrequencyOffset = 0;
  std::uint8_t m_bArmTimer = 0;
  std::uint8_t m_bSynchronous = 0;
  std::uint8_t m_bAsynchronous = 0;
  std::uint8_t m_bAxesShown = 0;
  std::uint8_t m_bSkipNextResize = 0;
  // A Stop asked while the window opens runs once the sensor started.
  std::uint8_t m_bOpening = 0;
  std::uint8_t m_bStopAsked = 0;
  std::uint8_t m_bStopped = 0;
  double m_dPanelScale = 1.0;  // how much the panels widen for their texts
  std::array<double, 6> m_dAxisValues{};
};
