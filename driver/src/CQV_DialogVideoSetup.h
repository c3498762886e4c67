// The video-settings window (dialog 168, "Video Settings"): the laser line
// as the camera sees it (control 1035, with the laser width below), the
// laser power and integration time radios, the look-up-table (LUT)
// threshold slider, the named settings of "REGLAGE.INI" with "<Default>" and
// "<Custom>", and the unit's automatic video set-up. Every change goes to the
// control unit at once; the chosen name is kept as `LastVideoSetup`.
//
// A modeless command dialog (CQV_CmdVideoSetup): it deletes itself once its
// window is gone. The unit connection is taken from the driver each time it
// is needed, since the sensor may end meanwhile.
#pragma once

#include "CQV_Dialog.h"
#include "CQV_DialogViewCamera.h"
#include "CQV_VideoSettingFile.h"

#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

class CQVTDVApp;
class CQV_CmdVideoSetup;
class CQV_Ecu;

class CQV_DialogVideoSetup : public CQV_Dialog {
 public:
  static constexpr unsigned kTemplateId = 168;
  enum : int {
    kNameCombo = 1015,
    kFirstPowerRadio = 1016,  // 1016..1022: power index 0..6 (1017 never shown)
    kSlider = 1023,
    kFirstTimeRadio = 1025,  // 1025..1032: integration time index 0..7
    kCameraView = 1035,
    kLutText = 1036,
    kSaveButton = 1039,
    kDeleteButton = 1040,
    kWidthText = 1041,
    kPicture = 1182,
    kAutomaticCheck = 11018,
    kParametersGroup = 11020,
    kCameraGroup = 11021,
    kLutLabel = 11022,
    kLaserGroup = 11023,
    kTimeGroup = 11024,
  };
  static constexpr int kTimer = 786;
  static constexpr std::uint32_t kTimerMs = 1000;
  // Pixels the layout widens by for the models with a wider image.
  static constexpr int kWideningPixels = 90;

  CQV_DialogVideoSetup(QWidget* parent, CQV_CmdVideoSetup& command);
  ~CQV_DialogVideoSetup() override;

  // The window's show handling (WM_SHOWWINDOW), run when the window is
  // shown: status 0 for a show made by the program, which starts the sensor
  // and looks at the calibration.
  void OnShowWindow(bool show, int status);
  // Runs the show handling a show of the window posted, at once.
  void HandleShow();
  // A line's image points (none: no line), its measured laser width and its
  // count of other words.
  void ShowStripe(const std::vector<ImagePoint>* points, double width, std::uint16_t count);
  // The unit reported new video values.
  void SettingsModified(std::uint8_t lut, std::uint8_t laserPower, std::uint8_t integrationTime);
  void EnableControls(bool enable);
  // Widens the layout for "Tavrel RQA" and "Tavrel RQB", narrows it for
  // "Tavrel RQC"; each once in each direction.
  void AdaptLayoutToModel(const std::wstring& model);

  // What the window shows, for the command and tests.
  std::uint8_t GetLut() const { return m_nLut; }
  std::uint8_t GetLaserPower() const { return m_nLaserPower; }
  std::uint8_t GetIntegrationTime() const { return m_nIntegrationTime; }
  bool IsWidened() const { return m_bWidened != 0; }
  CQV_DialogViewCamera* GetCameraView() const { return m_pView.data(); }
  const std::wstring& GetCameraModel() const { return m_strModel; }
  // The image frame the camera shows: columns across, rows down.
  struct CameraFrame {
    int firstX = 1, lastX = 640, firstY = 1, lastY = 480;
    bool operator==(const CameraFrame&) const = default;
  };
  const CameraFrame& GetCameraFrame() const { return m_cameraFrame; }

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;
  void OnTimer(platform::WParam number) override;
  void OnCancel() override;
  // A window that goes without its close (the host destroyed it) stops the
  // stream it had.
  void OnDestroy() override;
  bool PreTranslateKeyDown(std::uint32_t virtualKey) override;
  // The window's show events (however it was shown) post the show handling:
  // it waits for the unit and pumps events, in which the window may go,
  // and so it runs once Qt's show has returned.
  bool eventFilter(QObject* watched, QEvent* event) override;
  platform::LParam OnMessage(const platform::Message& message) override;

 private:
  CQV_Ecu* Ecu() const;
  CQVTDVApp& App() const;
  // Settings and names (CQV_DialogVideoSetupSettings.cpp).
  void FillSettingList();
  // The index of the entry of exactly that name, -1 for none.
  int FindName(const std::wstring& name) const;
  // The index of the checked radio of a group, `current` when none is.
  int CheckedIndex(int firstId, int count, int current) const;
  // Selects the entry of the name (none when it is missing) and applies it.
  void SelectName(const std::wstring& name);
  void OnSelectionChange();
  void OnNameEdited();
  void OnSave();
  void OnDelete();
  void OnPowerRadio(int index);
  void OnTimeRadio(int index);
  void OnSliderMoved();
  void OnAutomatic();
  void ShowValues(const VideoSetting& setting);
  void SelectCustom();
  void ShowNameButtons(bool save, bool remove);
  void ApplyLastVideoSetup();
  // Layout and camera (CQV_DialogVideoSetup.cpp).
  void PrepareWidthFormat();
  void SetupCameraForCalibration();
  void SetupCamera(int firstColumn, int lastColumn, int firstRow, int lastRow, const std::wstring& model);
  void ClearCamera();
  // No line: the camera is cleared and the picture shows the missing line.
  void ShowNoLine();
  void PlaceAtParentsRight();

  CQV_CmdVideoSetup& m_command;
  std::wstring m_strLut = L"10";
  std::wstring m_strModel;  // the model the camera view was set up for
  std::uint8_t m_nLaserPower = 0;
  std::uint8_t m_nIntegrationTime = 0;
  std::wstring m_strWidthFormat;
  std::wstring m_strCalibration;  // the calibration name last seen
  std::uint8_t m_nLut = 0;
  double m_dLaserWidth = -1.0;
  std::uint8_t m_bWidened = 0;
  std::uint8_t m_bProduction = 0;
  std::uint8_t m_bAutomatic = 0;
  std::uint8_t m_bTimerRunning = 0;
  std::uint8_t m_bClosed = 0;  // OnCancel closed the window
  CameraFrame m_cameraFrame;
  QPointer<CQV_DialogViewCamera> m_pView;  // the window owns it  // the image points (row, column) the camera shows
};
