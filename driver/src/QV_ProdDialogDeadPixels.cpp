// The dead-pixel detection of the factory tools window: the five laser-free
// images, their analysis, the report, the scanner's dead-pixel file and the
// upload of the table.
#include "QV_ProdDialog.h"

#include "CQVTDVApp.h"
#include "CQV_Ecu.h"
#include "Clock.h"
#include "EcuTrace.h"
#include "Files.h"
#include "Headless.h"
#include "MessageBox.h"
#include "NamedSettings.h"
#include "Process.h"
#include "Prompt.h"
#include "StringTable.h"
#include "Text.h"
#include "WaitCursor.h"

#include <QDialog>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// The integration times of the detection, indices 1 to 5 of the unit's table.
constexpr std::array<const char*, 5> kIntegrationTitles = {"125", "250", "500", "1000", "2000"};
// Laser power index and LUT threshold used for all five captures; CaptureImages reads the unit's
// own values first and writes them back after the last image.
constexpr std::uint8_t kLaserPowerIndex = 6;
constexpr std::uint8_t kLutThreshold = 10;
// Pauses of the capture, clock milliseconds.
constexpr std::uint32_t kSettleMs = 100;
// Pause after each kept image, before the next integration time is set.
constexpr std::uint32_t kAfterImageMs = 1000;
// Threshold of a suspect pixel: |v - m| > kSlope * m + kOffset.
constexpr double kSlope = 0.0392;
// Example: a block mean m = 100 gives t = 0.0392 * 100 + 20 = 23.92, so v = 124 is suspect
// (difference 24) while v = 123 is not.
constexpr double kOffset = 20.0;
// An 11 x 11 block holds 121 pixels; the mean leaves the examined pixel out and divides by 120.
constexpr int kBlock = 11;
// The examined area: columns 9 .. 637, rows 2 .. 477.
constexpr int kFirstColumn = 9;
// The margins are exclusive bounds: x runs below 640 - 2, so the last column is 637; y runs below
// 480 - 2, so the last row is 477.
constexpr int kMarginRight = 2;
constexpr int kFirstRow = 2;
constexpr int kMarginBottom = 2;

// Wide format strings filled by platform::FormatMessage: the folder path for %s, the pixel counts
// for %d.
const wchar_t kFirmwareTooOld[] =
    L"Erreur : le firmware du scanner ne dispose pas de la fonctionnalité \"correction des pixels morts\"";
const wchar_t kFolderExists[] = L"Erreur : le répertoire %s Existe déjà.\nSouhaitez vous le supprimer ?";
const wchar_t kAgree[] = L"Etes vous d'accord avec les conclusions (%d points morts) ?";
const wchar_t kTooMany[] =
    L"Erreur : %d points morts détectés, le scanner en accepte au plus %d.\nAucun fichier de pixels morts n'est "
    L"écrit.";

// CaptureImages and AnalyseImages both build each path from the same folder, stem and title, which
// is how the analysis finds each capture.
std::string ImageFile(const std::string& folder, const std::string& stem, const char* title) {
  return platform::JoinPath(folder, stem + " PL4 LUT10 TI" + title + ".bmp");
}

// The text with CR LF line ends.
std::string WithCrLf(const std::string& text) {
  std::string out;
  // A '\r' goes before each '\n', so "a\nb" becomes "a\r\nb"; the extra sixteenth is only a first
  // guess at the growth.
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A program found on the search path, or none.
std::optional<std::filesystem::path> FindOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  const std::string folders(path);
  // Splits PATH at ':'. Testing start <= size visits a trailing entry, and when find gives npos,
  // min turns it into size, so start = size + 1 ends the loop.
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / program;
    // Empty entries (end == start) are skipped, so "/usr/bin::/bin" tries only "/usr/bin/xdg-open"
    // and "/bin/xdg-open".
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// Shows the report with the desktop's viewer (xdg-open, an argument vector,
// no shell); without a screen, or without the viewer, prints its path.
void OpenForOperator(const std::string& report) {
  const std::optional<std::filesystem::path> viewer =
      platform::EnvironmentIsHeadless() ? std::nullopt : FindOnPath("xdg-open");
  if (viewer) {
    const platform::ProcessStart started = platform::StartProcess(*viewer, {report});
    if (started.Started()) {
      // The viewer's launcher ends quickly; it is reaped aside.
      std::thread([pid = started.pid] { platform::WaitForProcess(pid, platform::kInfiniteWait); }).detach();
      return;
    }
  }
  std::printf("Rapport de la détection des pixels morts : %s\n", report.c_str());
  std::fflush(stdout);
}

// The first column and row of the block around (x, y), moved inside the
// examined area.
struct BlockOrigin {
  int x0;
  int y0;
};
BlockOrigin OriginOfBlock(int width, int height, int x, int y) {
  // Example x = 9: 9 - 5 = 4, raised to 9, so columns 9..19. Example x = 637: x0 = 632, and 632 +
  // 11 >= 638, so x0 becomes 640 - 2 - 11 = 627 and the block covers columns 627..637.
  int x0 = std::max(x - kBlock / 2, kFirstColumn);
  if (x0 + kBlock >= width - kMarginRight) x0 = width - kMarginRight - kBlock;
  // Rows work the same way: y = 477 gives y0 = 472, moved to 480 - 2 - 11 = 467, so rows 467..477.
  int y0 = std::max(y - kBlock / 2, kFirstRow);
  if (y0 + kBlock >= height - kMarginBottom) y0 = height - kMarginBottom - kBlock;
  return {x0, y0};
}

// The image's summed areas: entry (r, c) of a (width + 1) x (height + 1)
// table is the sum of rows < r and columns < c (a 640 x 480 image sums to
// less than 2^27).
std::vector<std::uint32_t> SummedAreas(const std::uint8_t* image, int width, int height) {
  const std::size_t stride = static_cast<std::size_t>(width) + 1;
  std::vector<std::uint32_t> sums(stride * (static_cast<std::size_t>(height) + 1), 0);
  for (int row = 0; row < height; ++row) {
    std::uint32_t rowSum = 0;
    for (int column = 0; column < width; ++column) {
      rowSum += image[static_cast<std::size_t>(row) * width + column];
      // Each entry adds the row's running sum to the entry above it. Row 0 and column 0 of the
      // table stay 0, so the four-corner lookup needs no bounds test.
      sums[(row + 1) * stride + column + 1] = sums[row * stride + column + 1] + rowSum;
    }
  }
  return sums;
}

}  // namespace

bool DeleteFolderTree(QWidget*, const std::string& path) {
  // The window argument is unused; remove_all reports failure through the error code rather than
  // throwing.
  ui::WaitCursor wait;
  std::error_code error;
  // remove_all removes links themselves, never what they point to.
  std::filesystem::remove_all(path, error);
  // symlink_status also counts a dangling link left at the path as still present, so that case
  // returns false.
  return !error && !std::filesystem::exists(std::filesystem::symlink_status(path));
}

// --- Analysis ------------------------------------------------------------------------

unsigned QV_ProdDialog::BlockMean(const std::uint8_t* image, int width, int height, int x, int y) {
  const BlockOrigin origin = OriginOfBlock(width, height, x, y);
  unsigned sum = 0;
  for (int row = origin.y0; row < origin.y0 + kBlock; ++row) {
    for (int column = origin.x0; column < origin.x0 + kBlock; ++column) {
      // For (x, y) in the examined area the pixel lies in its block, so 120 pixels are summed. The
      // division truncates, so a sum of 12119 gives 100.
      if (row != y || column != x) sum += image[static_cast<std::size_t>(row) * width + column];
    }
  }
  return sum / (kBlock * kBlock - 1);
}

void QV_ProdDialog::AnalyseDeadPixelImage(const std::string& file, std::vector<std::uint8_t>& counters,
                                          std::string& report) {
  report += "--- " + file + " ---\n";
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(kWidth) * kHeight);
  // The header bytes are skipped, then each 640-byte row is read; the first row in the file fills
  // image row 479.
  in.seekg(static_cast<std::streamoff>(kBitmapHeaderSize));
  // The rows are stored bottom row first.
  for (int row = kHeight - 1; in && row >= 0; --row)
    in.read(reinterpret_cast<char*>(image.data() + static_cast<std::size_t>(row) * kWidth), kWidth);
  // A missing or short file leaves only the section title and this error in the report, and the
  // counters are untouched.
  if (!in) {
    report += "Erreur : impossible d'ouvrir le fichier\n";
    return;
  }
  // AnalyseImages already sized the counters; resize keeps their earlier counts and only sizes an
  // empty vector a direct caller passes.
  counters.resize(image.size());
  // BlockMean of every pixel, through the summed areas (the pixel always
  // lies in its block).
  const std::vector<std::uint32_t> sums = SummedAreas(image.data(), kWidth, kHeight);
  const std::size_t stride = static_cast<std::size_t>(kWidth) + 1;
  for (int y = kFirstRow; y < kHeight - kMarginBottom; ++y) {
    for (int x = kFirstColumn; x < kWidth - kMarginRight; ++x) {
      const unsigned v = image[static_cast<std::size_t>(y) * kWidth + x];
      const BlockOrigin o = OriginOfBlock(kWidth, kHeight, x, y);
      // Four-corner sum of the 11 x 11 block. The unsigned subtractions may wrap midway, but the
      // final sum is still exact.
      const std::uint32_t block = sums[(o.y0 + kBlock) * stride + o.x0 + kBlock] - sums[o.y0 * stride + o.x0 + kBlock] -
                                  sums[(o.y0 + kBlock) * stride + o.x0] + sums[o.y0 * stride + o.x0];
      // Removing v first gives the same truncated mean as BlockMean, without its 121 reads per
      // pixel.
      const unsigned m = (block - v) / (kBlock * kBlock - 1);
      const double t = kSlope * m + kOffset;
      if (std::abs(static_cast<double>(v) - static_cast<double>(m)) <= t) continue;
      std::uint8_t& counter = counters[static_cast<std::size_t>(y) * kWidth + x];
      // The counter stops at 255; with five images it reaches at most 5.
      if (counter < 255) ++counter;
      report += "Pixel suspect détecté en x=" + std::to_string(x) + " y=" + std::to_string(y) +
                " : valeur = " + std::to_string(v) + ", moyenne du bloc = " + std::to_string(m) + "\n";
    }
  }
  report += "\n";
}

std::vector<QV_ProdDialog::DeadPixel> QV_ProdDialog::Conclude(const std::vector<std::uint8_t>& counters,
                                                              std::string& report) {
  report += "\n--- Conclusions ---\n";
  std::vector<DeadPixel> dead;
  for (std::size_t i = 0; i < counters.size(); ++i) {
    // One suspect image is enough: any counter above 0 makes the pixel dead.
    if (counters[i] == 0) continue;
    // Counters are indexed row by row, so i = 1289 gives x = 1289 % 640 = 9 and y = 1289 / 640 =
    // 2.
    const DeadPixel pixel{static_cast<int>(i % kWidth), static_cast<int>(i / kWidth)};
    dead.push_back(pixel);
    report += "Le point " + std::to_string(pixel.x) + " " + std::to_string(pixel.y) + " est mort (suspect " +
              std::to_string(counters[i]) + " fois)\n";
  }
  return dead;
}

std::string QV_ProdDialog::DeadPixelFileText(const std::vector<DeadPixel>& pixels) {
  // Two pixels give "2\r\n9 2\r\n637 477\r\n"; none gives "0\r\n".
  std::string text = std::to_string(pixels.size()) + "\r\n";
  for (const DeadPixel& pixel : pixels) text += std::to_string(pixel.x) + " " + std::to_string(pixel.y) + "\r\n";
  return text;
}

// --- Detection ---------------------------------------------------------------------------

void QV_ProdDialog::OnDeadPixels() {
  // The serial number names a folder and files: it is checked first.
  const int model = ListSelection(kModel);
  // With no model selected the detection does nothing and shows no message.
  if (model < 0) return;
  const std::optional<std::wstring> serial = ReadTextItem(kSerialNumber, kSerialRule);
  // The serial number, the connection and the firmware are all checked before any folder is made
  // or any unit setting changes.
  if (!serial || !EnsureConnection() || !HasDeadPixelFirmware()) return;
  const std::string stem = platform::WideToUtf8(ListText(kModel, model) + L"-" + *serial);
  const std::string folder = platform::JoinPath(GetHardwareFolder(), stem);
  if (!MakeImageFolder(folder)) return;

  // The controls stay disabled through the capture, the analysis and every prompt, and are enabled
  // again on each path below.
  EnableAllChildren(false);
  CaptureImages(folder, stem);
  const std::vector<DeadPixel> dead = AnalyseImages(folder, stem);
  // Exactly 512 pixels still passes; above that, neither the file is written nor the table
  // uploaded.
  if (dead.size() > kMaxDeadPixels) {
    ui::ShowPrompt(GetWindow(), platform::FormatMessage(kTooMany, static_cast<int>(dead.size()),
                                                        static_cast<int>(kMaxDeadPixels)),
                   platform::MB_OK | platform::MB_ICONERROR);
  } else if (WriteDeadPixelFile(stem, dead)) {
    const int answer = platform::ShowMessageBox(platform::FormatMessage(kAgree, static_cast<int>(dead.size())), L"",
                                                platform::MB_YESNO, GetWindow());
    // The table goes to the unit only after the file was written and the operator answered Yes.
    if (answer == platform::IDYES) UploadDeadPixels(dead);
  }
  EnableAllChildren(true);
}

bool QV_ProdDialog::HasDeadPixelFirmware() {
  int version = 0;
  CQV_Ecu* ecu = m_app.GetEcu();
  // No unit, or a version that cannot be read, fails with no message; only a version below 4 is
  // reported.
  if (ecu == nullptr || !ecu->GetScannerFirmwareVersion(version)) return false;
  if (version >= kDeadPixelFirmware) return true;
  ui::ShowPrompt(GetWindow(), kFirmwareTooOld, platform::MB_OK | platform::MB_ICONERROR);
  return false;
}

// A fresh folder for the run's images and report: an earlier one goes only
// after the operator's Yes.
bool QV_ProdDialog::MakeImageFolder(const std::string& folder) {
  // symlink_status makes a link at that path count as existing too, so it is offered for deletion.
  if (std::filesystem::exists(std::filesystem::symlink_status(folder))) {
    const int answer = ui::ShowPrompt(GetWindow(), platform::FormatMessage(kFolderExists, folder),
                                      platform::MB_YESNO | platform::MB_ICONQUESTION);
    // On No, or when the deletion fails, nothing is created and the detection stops.
    if (answer != platform::IDYES || !DeleteFolderTree(GetWindow(), folder)) return false;
  }
  return platform::MakeDirectories(folder);
}

// Every command waits for the unit, and the connection may go meanwhile:
// each step asks for it again.
void QV_ProdDialog::CaptureImages(const std::string& folder, const std::string& stem) {
  // A step runs only while the driver has a unit; without one it is skipped and the next steps
  // still run.
  const auto onUnit = [this](auto&& step) {
    if (CQV_Ecu* ecu = m_app.GetEcu()) step(*ecu);
  };
  std::uint8_t laserPower = 0;
  std::uint8_t integrationTime = 0;
  std::uint8_t threshold = 0;
  // The hardware filter stays off and the unit's dead-pixel table stays empty while capturing; the
  // table stays empty until UploadDeadPixels.
  onUnit([](CQV_Ecu& ecu) { ecu.EnableHardwareFilter(false); });
  onUnit([](CQV_Ecu& ecu) { ecu.SetDeadPixels({}, {}); });
  onUnit([&](CQV_Ecu& ecu) {
    ecu.ReadVideoSettings();
    laserPower = ecu.GetLaserPower();
    integrationTime = ecu.GetIntegrationTime();
    threshold = ecu.GetLutThreshold();
  });
  onUnit([](CQV_Ecu& ecu) { ecu.SetLaserPower(kLaserPowerIndex); });
  onUnit([](CQV_Ecu& ecu) { ecu.WriteLut(kLutThreshold); });
  for (std::size_t j = 0; j < kIntegrationTitles.size(); ++j) {
    // Unit indices 1 to 5 match the titles 125 to 2000.
    onUnit([j](CQV_Ecu& ecu) { ecu.SetIntegrationTime(static_cast<std::uint8_t>(j + 1)); });
    platform::SleepMilliseconds(kSettleMs);
    const std::string image = ImageFile(folder, stem, kIntegrationTitles[j]);
    // The first image after the change is dropped: only the second is kept,
    // and none when it does not come.
    onUnit([&image](CQV_Ecu& ecu) { ecu.GetBitmap(image); });
    std::error_code ignored;
    // Deleting the first image means that when the second GetBitmap writes nothing, no file is
    // left, and the analysis reports that image as unreadable.
    std::filesystem::remove(image, ignored);
    onUnit([&image](CQV_Ecu& ecu) { ecu.GetBitmap(image); });
    platform::SleepMilliseconds(kAfterImageMs);
  }
  // The values read before the changes are written back once all five images are taken.
  onUnit([&](CQV_Ecu& ecu) { ecu.SetLaserPower(laserPower); });
  onUnit([&](CQV_Ecu& ecu) { ecu.SetIntegrationTime(integrationTime); });
  onUnit([&](CQV_Ecu& ecu) { ecu.WriteLut(threshold); });
  onUnit([](CQV_Ecu& ecu) { ecu.EnableHardwareFilter(true); });
}

std::vector<QV_ProdDialog::DeadPixel> QV_ProdDialog::AnalyseImages(const std::string& folder,
                                                                   const std::string& stem) {
  // The counters are shared by the five images, and the report gathers their sections and then the
  // conclusions.
  std::vector<std::uint8_t> counters(static_cast<std::size_t>(kWidth) * kHeight, 0);
  std::string report;
  for (const char* title : kIntegrationTitles) AnalyseDeadPixelImage(ImageFile(folder, stem, title), counters, report);
  const std::vector<DeadPixel> dead = Conclude(counters, report);
  const std::string path = platform::JoinPath(folder, "Rapport.txt");
  std::string error;
  // A report that cannot be written is only traced; the dead pixels are still returned and the
  // detection goes on.
  if (!platform::WriteFileAtomically(path, WithCrLf(report), &error))
    EcuTrace(L"Rapport non écrit : %s\n", platform::Utf8ToWide(error));
  else
    OpenForOperator(path);
  return dead;
}

bool QV_ProdDialog::WriteDeadPixelFile(const std::string& stem, const std::vector<DeadPixel>& pixels) {
  const std::string hardware = GetHardwareFolder();
  // An existing calibration folder of any letter case is reused; otherwise "Calibration" is
  // created under the hardware folder.
  const std::string calibration =
      platform::ResolveNoCase(hardware, "Calibration").value_or(platform::JoinPath(hardware, "Calibration"));
  std::string error;
  if (platform::MakeDirectories(calibration, &error) &&
      platform::WriteFileAtomically(platform::JoinPath(calibration, stem + ".dpx"), DeadPixelFileText(pixels), &error))
    return true;
  // The error text comes from whichever of the two calls failed.
  ui::ShowPrompt(GetWindow(), L"Erreur : " + platform::Utf8ToWide(error), platform::MB_OK | platform::MB_ICONERROR);
  return false;
}

void QV_ProdDialog::UploadDeadPixels(const std::vector<DeadPixel>& pixels) {
  // The columns and rows vectors are parallel: entry k of each belongs to pixel k.
  std::vector<std::int32_t> columns;
  std::vector<std::int32_t> rows;
  for (const DeadPixel& pixel : pixels) {
    columns.push_back(pixel.x);
    rows.push_back(pixel.y);
  }
  // Without a unit the upload is skipped silently, and the file written before is kept.
  if (CQV_Ecu* ecu = m_app.GetEcu()) ecu->SetDeadPixels(columns, rows);
}
