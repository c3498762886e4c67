// QV_ProdDialog: the factory tools window (template 11000, "Fonctions
// production"), opened from the scanner properties window and run modally.
// It switches the control unit's camera video on and off, fetches one camera
// image and the unit's trace file, and runs the dead-pixel detection: five
// laser-free images at integration times 125 to 2000, each pixel compared
// with the mean of its 11 x 11 block, a report ("Rapport.txt"), the scanner's
// dead-pixel file (<model>-<serial>.dpx in the calibration folder) and, when
// the operator agrees, the dead-pixel table uploaded to the unit. Its texts
// are French only.
//
// The unit connection is the driver's, asked for at each use (the driver may
// replace it). User-interface thread only.
#pragma once

#include "CQV_Dialog.h"
#include "DriverStrings.h"
#include "FieldRules.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CQVTDVApp;

class QV_ProdDialog : public CQV_Dialog {
 public:
  static constexpr unsigned kTemplateId = 11000;
  enum ControlId : int {
    kContinuousVideo = 11001,
    kGetImage = 11007,
    kGetTrace = 11008,
    kDeadPixels = 11009,
    kModel = 11023,
    kSerialNumber = 11024,
  };
  // The camera image.
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr std::size_t kBitmapHeaderSize = 1078;
  // Dead pixels the unit's table (and the scanner's file) hold at most.
  static constexpr std::size_t kMaxDeadPixels = 512;
  // The first scanner firmware with the dead-pixel correction.
  static constexpr int kDeadPixelFirmware = 4;
  // The longest serial number (it names a folder and files).
  static constexpr std::size_t kMaxSerialLength = 64;

  struct DeadPixel {
    int x;
    int y;
    bool operator==(const DeadPixel&) const = default;
  };

  QV_ProdDialog(CQVTDVApp& app, QWidget* parent);

  // Starts the sensor when the driver is not connected; true when the
  // driver then has a unit connection.
  bool EnsureConnection();
  bool IsContinuousVideoOn() const { return m_bContinuousVideo != 0; }

  // A serial number that may name a folder: 1 to 64 ASCII letters, digits,
  // '-' and '_'.
  static bool IsSerialNumber(std::wstring_view serial);
  // A serial number the detection takes (message 511 otherwise).
  static constexpr ui::TextFieldRule kSerialRule{kMaxSerialLength, IDS_SERIAL_NUMBER_REFUSED, &IsSerialNumber,
                                                 IDS_SERIAL_NUMBER_REFUSED};
  // Mean of the 11 x 11 block around (x, y) without the pixel itself; the
  // block is moved inside columns 9 .. width - 3 and rows 2 .. height - 3.
  static unsigned BlockMean(const std::uint8_t* image, int width, int height, int x, int y);
  // Analyses one image file: its section of the report (title, one line per
  // suspect pixel, a blank line) and the suspect counters (one per pixel,
  // row by row) grow.
  static void AnalyseDeadPixelImage(const std::string& file, std::vector<std::uint8_t>& counters,
                                    std::string& report);
  // The pixels whose counter is not 0, row by row, and the report's
  // conclusions about them.
  static std::vector<DeadPixel> Conclude(const std::vector<std::uint8_t>& counters, std::string& report);
  // The dead-pixel file: the count, then "x y" per pixel, CR LF line ends.
  static std::string DeadPixelFileText(const std::vector<DeadPixel>& pixels);

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;
  void OnOK() override;
  void OnCancel() override;
  void OnDestroy() override;

 private:
  void OnContinuousVideo();
  void OnGetImage();
  void OnGetTrace();
  void UpdateDeadPixelButton();
  void StopContinuousVideo();
  // The detection and its steps (QV_ProdDialogDeadPixels.cpp).
  void OnDeadPixels();
  bool HasDeadPixelFirmware();
  bool MakeImageFolder(const std::string& folder);
  void CaptureImages(const std::string& folder, const std::string& stem);
  std::vector<DeadPixel> AnalyseImages(const std::string& folder, const std::string& stem);
  bool WriteDeadPixelFile(const std::string& stem, const std::vector<DeadPixel>& pixels);
  void UploadDeadPixels(const std::vector<DeadPixel>& pixels);

  CQVTDVApp& m_app;
  std::uint8_t m_bContinuousVideo = 0;
};

// Removes the folder with every file and folder in it, under the wait cursor;
// links inside are removed, never followed. True when it is gone.
bool DeleteFolderTree(QWidget* window, const std::string& path);
