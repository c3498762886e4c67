// The factory tools window against the control-unit simulator: the model and
// serial number, the camera video, one image and the unit's trace, and the
// dead-pixel detection with pictures planted in the simulated camera.
#include "DriverTestSupport.h"

#include "QV_ProdDialog.h"
#include "Reentry.h"
#include "TempFolder.h"
#include "WindowTest.h"
#include "CallPointLoop.h"
#include "ModalSession.h"
#include "SessionSlices.h"
#include "Text.h"

#include <QComboBox>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <utility>

#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace drivertest;
using Dlg = QV_ProdDialog;

namespace {

constexpr int kW = Dlg::kWidth;
constexpr int kH = Dlg::kHeight;

struct Pixel {
  int x, y;
  std::uint8_t value;
};

// A camera picture (top row first): one grey level with pixels planted in it.
Bytes Picture(std::uint8_t background, std::initializer_list<Pixel> pixels) {
  Bytes picture(static_cast<std::size_t>(kW) * kH, background);
  for (const Pixel& p : pixels) picture[static_cast<std::size_t>(p.y) * kW + p.x] = p.value;
  return picture;
}

// A hot pixel in a block of 200 (and one that is not hot enough).
const Bytes kBright = Picture(200, {{100, 100, 255}, {300, 100, 220}});
// A pixel just bright enough over black, one that is not, and hot pixels
// where the analysis never looks.
const Bytes kBlack = Picture(0, {{100, 300, 21}, {300, 300, 20}, {8, 200, 255}, {638, 200, 255},
                                 {200, 1, 255}, {200, 478, 255}});

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The image file the unit's picture gives: header, then the rows bottom first.
void WriteImageFile(const std::filesystem::path& path, const Bytes& picture) {
  std::ofstream out(path, std::ios::binary);
  const std::string header(Dlg::kBitmapHeaderSize, '\0');
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  for (int row = kH - 1; row >= 0; --row)
    out.write(reinterpret_cast<const char*>(picture.data() + static_cast<std::size_t>(row) * kW), kW);
}

std::string Section(const std::string& file, const std::vector<std::string>& suspects) {
  std::string text = "--- " + file + " ---\r\n";
  for (const std::string& line : suspects) text += "Pixel suspect détecté en " + line + "\r\n";
  return text + "\r\n";
}

const std::string kBrightSuspect = "x=100 y=100 : valeur = 255, moyenne du bloc = 200";
const std::string kBlackSuspect = "x=100 y=300 : valeur = 21, moyenne du bloc = 0";

TEST(DeadPixelAnalysis, BlockMeanLeavesThePixelOutAndStaysInsideTheExaminedArea) {
  Bytes picture = Picture(0, {});
  // Column c holds c % 7 in every row; the pixel itself would spoil the mean.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) picture[static_cast<std::size_t>(y) * kW + x] = static_cast<std::uint8_t>(x % 7);
  picture[static_cast<std::size_t>(240) * kW + 320] = 250;
  struct Case {
    int x, y;
    int firstColumn;  // of the block
  };
  for (const Case c : {Case{320, 240, 315}, Case{9, 2, 9}, Case{12, 100, 9}, Case{637, 477, 627}, Case{633, 5, 627},
                       Case{631, 5, 626}}) {
    unsigned sum = 0;
    for (int x = c.firstColumn; x < c.firstColumn + 11; ++x) sum += 11 * (x % 7);
    sum -= c.x % 7;
    EXPECT_EQ(Dlg::BlockMean(picture.data(), kW, kH, c.x, c.y), sum / 120) << c.x << "," << c.y;
  }
}

TEST(DeadPixelAnalysis, PlantedPixelsAreSuspectAboveTheThresholdOnly) {
  TempFolder folder;
  const std::string bright = folder / "bright.bmp";
  const std::string black = folder / "black.bmp";
  WriteImageFile(bright, kBright);
  WriteImageFile(black, kBlack);
  std::vector<std::uint8_t> counters(static_cast<std::size_t>(kW) * kH, 0);
  std::string report;
  Dlg::AnalyseDeadPixelImage(bright, counters, report);
  Dlg::AnalyseDeadPixelImage(black, counters, report);
  Dlg::AnalyseDeadPixelImage(folder / "missing.bmp", counters, report);
  EXPECT_EQ(report, "--- " + bright + " ---\nPixel suspect détecté en " + kBrightSuspect + "\n\n--- " + black +
                        " ---\nPixel suspect détecté en " + kBlackSuspect + "\n\n--- " + folder / "missing.bmp" +
                        " ---\nErreur : impossible d'ouvrir le fichier\n");
  std::string conclusions;
  const std::vector<Dlg::DeadPixel> dead = Dlg::Conclude(counters, conclusions);
  EXPECT_EQ(dead, (std::vector<Dlg::DeadPixel>{{100, 100}, {100, 300}}));
  EXPECT_EQ(conclusions,
            "\n--- Conclusions ---\nLe point 100 100 est mort (suspect 1 fois)\nLe point 100 300 est mort (suspect 1 "
            "fois)\n");
  EXPECT_EQ(Dlg::DeadPixelFileText(dead), "2\r\n100 100\r\n100 300\r\n");
}

// The analysis reports each suspect pixel with the mean BlockMean gives it,
// at the edges of the examined area too (a noisy picture with a bright or
// dark pixel every 61: many suspects).
TEST(DeadPixelAnalysis, EachSuspectCarriesItsBlockMean) {
  TempFolder folder;
  Bytes picture(static_cast<std::size_t>(kW) * kH);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    state = state * 1103515245u + 12345u;
    const std::uint8_t noise = static_cast<std::uint8_t>((state >> 16) % 40);
    picture[i] = i % 61 == 0 ? (state & 0x100 ? 255 : 0) : static_cast<std::uint8_t>(100 + noise);
  }
  const std::string file = folder / "noise.bmp";
  WriteImageFile(file, picture);
  std::vector<std::uint8_t> counters(picture.size(), 0);
  std::string report;
  Dlg::AnalyseDeadPixelImage(file, counters, report);
  int suspects = 0;
  bool leftEdge = false;
  bool bottomEdge = false;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    int x = 0, y = 0, value = 0, mean = 0;
    if (std::sscanf(line.c_str(), "Pixel suspect détecté en x=%d y=%d : valeur = %d, moyenne du bloc = %d", &x, &y,
                    &value, &mean) != 4)
      continue;
    EXPECT_EQ(value, picture[static_cast<std::size_t>(y) * kW + x]);
    EXPECT_EQ(static_cast<unsigned>(mean), Dlg::BlockMean(picture.data(), kW, kH, x, y)) << x << "," << y;
    leftEdge = leftEdge || x < 14;
    bottomEdge = bottomEdge || y > kH - 8;
    ++suspects;
  }
  EXPECT_GT(suspects, 1000);
  EXPECT_TRUE(leftEdge && bottomEdge) << "suspects at the edges of the examined area";
}

TEST(DeadPixelAnalysis, SerialNumbersNameAFolderOfTheirOwn) {
  struct Case {
    std::wstring serial;
    bool accepted;
  };
  const Case cases[] = {{L"SN-0042_b", true},        {L"", false},        {L"..", false},    {L"a/b", false},
                        {L"a\\b", false},            {L"a b", false},     {L"é1", false},    {L"x.y", false},
                        {std::wstring(64, L'7'), true}, {std::wstring(65, L'7'), false}};
  for (const Case& c : cases) EXPECT_EQ(Dlg::IsSerialNumber(c.serial), c.accepted) << platform::WideToUtf8(c.serial);
}

class FactoryTools : public DriverTest {
 protected:
  explicit FactoryTools(double timeScale = 0.1) : DriverTest(timeScale) {}

  void SetUp() override {
    InstallCalibration(FullFieldCalibration());
    StartUnit();
    MakeApp();
    StartSensor();
    // The buttons fetch into the current folder; the screenshots stay where
    // the test started.
    m_previousFolder = std::filesystem::current_path();
    if (std::getenv("XELTO_TEST_OUTPUT_DIR") == nullptr) {
      ::setenv("XELTO_TEST_OUTPUT_DIR", (m_previousFolder / "test-output").c_str(), 1);
      m_setOutputFolder = true;
    }
    std::filesystem::current_path(m_current.Path());
  }
  void TearDown() override {
    std::filesystem::current_path(m_previousFolder);
    if (m_setOutputFolder) ::unsetenv("XELTO_TEST_OUTPUT_DIR");
  }

  // Runs the window modally; the step works it, then it is closed with
  // "Fermer".
  void Run(const std::function<void(ui::TemplateDialog&)>& step) {
    uitest::ModalScript script({[&](ui::TemplateDialog& dialog) {
      step(dialog);
      uitest::Click(dialog, platform::IDOK);
    }});
    Dlg dialog(*m_app, m_host.get());
    dialog.DoModal();
    EXPECT_EQ(script.Answered(), 1u);
  }

  static void ChooseModel(ui::TemplateDialog& dialog, const QString& model) {
    auto* combo = dialog.Item<QComboBox>(Dlg::kModel);
    const int index = combo->findText(model);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }

  static void Detect(ui::TemplateDialog& dialog, const QString& serial) {
    ChooseModel(dialog, QStringLiteral("RQB"));
    uitest::Type(dialog, Dlg::kSerialNumber, serial);
    uitest::Click(dialog, Dlg::kDeadPixels);
  }

  void PlantPictures(const std::vector<Bytes>& pictures) {
    m_sim.ModifyState([&](ecusim::UnitState& s) {
      s.defectivePixels.clear();  // the simulated camera's own
      for (std::size_t j = 0; j < pictures.size(); ++j) s.cameraPictures[static_cast<std::uint8_t>(j + 1)] = pictures[j];
    });
  }

  std::filesystem::path Folder() const { return m_hardware.Path() / "RQB-SN-0042"; }
  std::string ImageName(const char* title) const {
    return (Folder() / (std::string("RQB-SN-0042 PL4 LUT10 TI") + title + ".bmp")).string();
  }

  calibtest::TempFolder m_current;
  std::filesystem::path m_previousFolder;
  bool m_setOutputFolder = false;
};

TEST_F(FactoryTools, DetectionReportsWritesAndUploadsTheDeadPixels) {
  PlantPictures({kBright, kBlack, kBlack, kBlack, kBlack});
  const ecusim::UnitState before = m_sim.State();
  m_boxes.QueueAnswer(platform::IDYES);
  testing::internal::CaptureStdout();
  Run([&](ui::TemplateDialog& dialog) {
    Detect(dialog, QStringLiteral("SN-0042"));
    EXPECT_TRUE(dialog.IsItemEnabled(Dlg::kDeadPixels)) << "the controls come back";
    uitest::Screenshot(dialog, "factory_tools");
  });
  const std::string printed = testing::internal::GetCapturedStdout();

  const std::string expectedReport =
      Section(ImageName("125"), {kBrightSuspect}) + Section(ImageName("250"), {kBlackSuspect}) +
      Section(ImageName("500"), {kBlackSuspect}) + Section(ImageName("1000"), {kBlackSuspect}) +
      Section(ImageName("2000"), {kBlackSuspect}) +
      "\r\n--- Conclusions ---\r\nLe point 100 100 est mort (suspect 1 fois)\r\n"
      "Le point 100 300 est mort (suspect 4 fois)\r\n";
  EXPECT_EQ(Contents(Folder() / "Rapport.txt"), expectedReport);
  EXPECT_EQ(Contents(m_hardware.Path() / "Calibration" / "RQB-SN-0042.dpx"), "2\r\n100 100\r\n100 300\r\n");
  EXPECT_NE(printed.find("Rapport de la détection des pixels morts : " + (Folder() / "Rapport.txt").string()),
            std::string::npos)
      << "without a screen the report's path is printed";

  ASSERT_EQ(m_boxes.Shown().size(), 1u);
  EXPECT_EQ(m_boxes.Shown()[0].text, L"Etes vous d'accord avec les conclusions (2 points morts) ?");
  EXPECT_EQ(m_boxes.Shown()[0].caption, L"QVTDV") << "a box without a caption shows the driver's name";
  // The table on Yes: count 2, then x and y of each.
  const std::vector<Bytes> tables = RequestsWithCode(7);
  ASSERT_EQ(tables.size(), 2u) << "emptied before the images, then the result";
  EXPECT_EQ(tables[0], Frame(7, {0, 0, 0, 0}));
  EXPECT_EQ(tables[1], Frame(7, {2, 0, 0, 0, 100, 0, 100, 0, 100, 0, 44, 1}));

  // Five integration times, two images each, then the unit as it was.
  std::vector<int> times;
  for (const Bytes& request : RequestsWithCode(42)) times.push_back(request[2]);
  EXPECT_EQ(times, (std::vector<int>{1, 2, 3, 4, 5, before.integrationTime}));
  EXPECT_EQ(RequestsWithCode(49).size(), 10u);
  const ecusim::UnitState after = m_sim.State();
  EXPECT_EQ(after.laserPower, before.laserPower);
  EXPECT_EQ(after.integrationTime, before.integrationTime);
  EXPECT_EQ(after.lut, before.lut);
  EXPECT_TRUE(after.hardwareFilterEnabled);
  EXPECT_EQ(after.deadPixels, (std::vector<ecusim::DeadPixel>{{100, 100}, {100, 300}}));
  EXPECT_FALSE(std::filesystem::exists(m_current.Path() / "VIDEO.BMP")) << "nothing goes through the current folder";
}

TEST_F(FactoryTools, NoToTheConclusionsUploadsNothing) {
  PlantPictures({kBlack});
  m_boxes.QueueAnswer(platform::IDNO);
  Run([&](ui::TemplateDialog& dialog) { Detect(dialog, QStringLiteral("SN-0042")); });
  EXPECT_EQ(Contents(m_hardware.Path() / "Calibration" / "RQB-SN-0042.dpx"), "1\r\n100 300\r\n");
  EXPECT_EQ(RequestsWithCode(7).size(), 1u) << "only the table emptied for the images";
}

// A unit that stops answering once the images are asked for: the waits pass
// quickly.
class SilentCamera : public FactoryTools {
 protected:
  SilentCamera() : FactoryTools(0.02) {}
};

TEST_F(SilentCamera, ImagesThatNeverCameAreNotAnalysed) {
  // Stale images where a fetch in the current folder would have left one.
  WriteImageFile(m_current.Path() / "VIDEO.BMP", kBlack);
  PlantPictures({kBlack, kBlack, kBlack, kBlack, kBlack});
  m_sim.SetFault(ecusim::Fault::SilentCamera, true);
  m_boxes.QueueAnswer(platform::IDYES);
  Run([&](ui::TemplateDialog& dialog) { Detect(dialog, QStringLiteral("SN-0042")); });
  EXPECT_EQ(RequestsWithCode(49).size(), 10u) << "two images asked at each integration time";
  std::string expected;
  for (const char* title : {"125", "250", "500", "1000", "2000"})
    expected += "--- " + ImageName(title) + " ---\r\nErreur : impossible d'ouvrir le fichier\r\n";
  EXPECT_EQ(Contents(Folder() / "Rapport.txt"), expected + "\r\n--- Conclusions ---\r\n");
  EXPECT_EQ(Contents(m_hardware.Path() / "Calibration" / "RQB-SN-0042.dpx"), "0\r\n");
}

TEST_F(FactoryTools, MoreDeadPixelsThanTheTableHoldsWriteNoFile) {
  std::initializer_list<Pixel> none;
  Bytes picture = Picture(0, none);
  int planted = 0;
  for (int y = 12; y < 470; y += 12)
    for (int x = 12; x < 630; x += 12, ++planted) picture[static_cast<std::size_t>(y) * kW + x] = 255;
  ASSERT_GT(planted, 512);
  PlantPictures({picture});
  Run([&](ui::TemplateDialog& dialog) { Detect(dialog, QStringLiteral("SN-0042")); });
  ASSERT_EQ(m_boxes.Shown().size(), 1u);
  EXPECT_EQ(m_boxes.Shown()[0].text, L"Erreur : " + std::to_wstring(planted) +
                                         L" points morts détectés, le scanner en accepte au plus 512.\nAucun fichier "
                                         L"de pixels morts n'est écrit.");
  EXPECT_FALSE(std::filesystem::exists(m_hardware.Path() / "Calibration" / "RQB-SN-0042.dpx"));
  EXPECT_EQ(RequestsWithCode(7).size(), 1u);
  const std::string report = Contents(Folder() / "Rapport.txt");
  EXPECT_NE(report.find("Le point 624 468 est mort (suspect 1 fois)\r\n"), std::string::npos)
      << "the report lists them all";
}

TEST_F(FactoryTools, AnExistingFolderGoesOnlyAfterYesAndItsLinksAreNotFollowed) {
  PlantPictures({kBlack});
  std::filesystem::create_directories(Folder());
  const std::string outside = (m_current.Path() / "outside.txt").string();
  { std::ofstream(outside) << "keep"; }
  { std::ofstream(Folder() / "old.txt") << "old"; }
  std::filesystem::create_symlink(outside, Folder() / "link.txt");
  std::filesystem::create_directory_symlink(m_current.Path(), Folder() / "linked-folder");

  m_boxes.QueueAnswer(platform::IDNO);
  Run([&](ui::TemplateDialog& dialog) { Detect(dialog, QStringLiteral("SN-0042")); });
  ASSERT_EQ(m_boxes.Shown().size(), 1u);
  EXPECT_EQ(m_boxes.Shown()[0].text,
            L"Erreur : le répertoire " + platform::Utf8ToWide(Folder().string()) +
                L" Existe déjà.\nSouhaitez vous le supprimer ?");
  EXPECT_TRUE(std::filesystem::exists(Folder() / "old.txt"));
  EXPECT_TRUE(RequestsWithCode(49).empty());

  m_boxes.QueueAnswer(platform::IDYES);
  m_boxes.QueueAnswer(platform::IDNO);
  Run([&](ui::TemplateDialog& dialog) { Detect(dialog, QStringLiteral("SN-0042")); });
  EXPECT_FALSE(std::filesystem::exists(Folder() / "old.txt"));
  EXPECT_TRUE(std::filesystem::exists(Folder() / "Rapport.txt"));
  EXPECT_EQ(Contents(outside), "keep");
  EXPECT_TRUE(std::filesystem::exists(m_current.Path() / "outside.txt")) << "the linked folder's files stay";
}

TEST_F(FactoryTools, FirmwareWithoutTheCorrectionStopsTheDetection) {
  m_sim.ModifyState([](ecusim::UnitState& s) { s.scannerFirmware = 3; });
  Run([&](ui::TemplateDialog& dialog) { Detect(dialog, QStringLiteral("SN-0042")); });
  ASSERT_EQ(m_boxes.Shown().size(), 1u);
  EXPECT_EQ(m_boxes.Shown()[0].text, L"Erreur : le firmware du scanner ne dispose pas de la fonctionnalité "
                                     L"\"correction des pixels morts\"");
  EXPECT_FALSE(std::filesystem::exists(Folder()));
  EXPECT_TRUE(RequestsWithCode(8).empty());
}

// The serial number names a folder and files: one that cannot is refused
// with a message when the detection starts, before anything reaches the unit
// or the disk.
TEST_F(FactoryTools, DetectionWaitsForAModelAndASerialNumberAndRefusesAnUnusableOne) {
  Run([&](ui::TemplateDialog& dialog) {
    EXPECT_EQ(dialog.GetWindow()->windowTitle(), QStringLiteral("Fonctions production"));
    EXPECT_EQ(dialog.ListCount(Dlg::kModel), 3);
    EXPECT_EQ(dialog.ListSelection(Dlg::kModel), -1);
    EXPECT_FALSE(dialog.IsItemEnabled(Dlg::kDeadPixels));
    uitest::Type(dialog, Dlg::kSerialNumber, QStringLiteral("A1"));
    EXPECT_FALSE(dialog.IsItemEnabled(Dlg::kDeadPixels)) << "no model yet";
    ChooseModel(dialog, QStringLiteral("RQC"));
    EXPECT_TRUE(dialog.IsItemEnabled(Dlg::kDeadPixels));
    uitest::Type(dialog, Dlg::kSerialNumber, QString());
    EXPECT_FALSE(dialog.IsItemEnabled(Dlg::kDeadPixels));
    for (const QString& serial : {QStringLiteral("../A1"), QString(65, QLatin1Char('7'))}) {
      uitest::Type(dialog, Dlg::kSerialNumber, serial);
      ASSERT_TRUE(dialog.IsItemEnabled(Dlg::kDeadPixels));
      uitest::Click(dialog, Dlg::kDeadPixels);
      ASSERT_FALSE(m_boxes.Shown().empty());
      EXPECT_EQ(m_boxes.Shown().back().text,
                serial.toStdWString() + L" cannot be a serial number: a serial number holds 1 to 64 letters, "
                                        L"digits, - or _.");
      EXPECT_EQ(dialog.GetItemText(Dlg::kSerialNumber), serial.toStdWString());
    }
  });
  EXPECT_EQ(m_boxes.Shown().size(), 2u);
  EXPECT_TRUE(RequestsWithCode(8).empty()) << "nothing asked of the unit";
  EXPECT_FALSE(std::filesystem::exists(m_hardware.Path() / "RQC-..")) << "no folder made";
}

// The sensor's start waits for the unit, letting events through: every
// control of the window is disabled meanwhile and gets its state back.
TEST_F(FactoryTools, NoControlRunsWhileTheSensorStarts) {
  ASSERT_TRUE(EndSensorAndWaitForClose());
  const int controls[] = {Dlg::kContinuousVideo, Dlg::kGetImage, Dlg::kGetTrace, Dlg::kModel,
                          Dlg::kSerialNumber,    Dlg::kDeadPixels, platform::IDOK};
  std::vector<int> enabledDuringStart;
  Run([&](ui::TemplateDialog& dialog) {
    ChooseModel(dialog, QStringLiteral("RQB"));
    uitest::Type(dialog, Dlg::kSerialNumber, QStringLiteral("SN-1"));
    const HostTimer during([] { return true; }, [&] {
      for (int id : controls)
        if (dialog.IsItemEnabled(id)) enabledDuringStart.push_back(id);
    });
    uitest::Click(dialog, Dlg::kGetTrace);
    EXPECT_TRUE(during.Fired()) << "the start let the host's timer run";
    EXPECT_TRUE(m_app->IsConnected());
    for (int id : controls) EXPECT_TRUE(dialog.IsItemEnabled(id)) << id;
  });
  EXPECT_TRUE(enabledDuringStart.empty()) << enabledDuringStart.front();
}

TEST_F(FactoryTools, VideoImageAndTraceButtons) {
  Run([&](ui::TemplateDialog& dialog) {
    uitest::Click(dialog, Dlg::kContinuousVideo);
    EXPECT_EQ(RequestsWithCode(130), std::vector<Bytes>{Frame(130, {3, 0})});
    EXPECT_TRUE(dialog.IsItemChecked(Dlg::kContinuousVideo));
    uitest::Click(dialog, Dlg::kContinuousVideo);
    EXPECT_EQ(RequestsWithCode(131).size(), 1u);
    EXPECT_FALSE(dialog.IsItemChecked(Dlg::kContinuousVideo));

    uitest::Click(dialog, Dlg::kGetImage);
    EXPECT_EQ(std::filesystem::file_size(m_current.Path() / "VIDEO.BMP"), 1078u + 640u * 480u);
    uitest::Click(dialog, Dlg::kGetTrace);
    EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(m_current.Path() / "Trace.txt"); }));
    EXPECT_NE(Contents(m_current.Path() / "Trace.txt").find(" request 49, 2 bytes\r\n"), std::string::npos);

    uitest::Click(dialog, Dlg::kContinuousVideo);
  });
  EXPECT_EQ(RequestsWithCode(131).size(), 2u) << "Fermer stops the camera video";
}

// The factory tools window ended every way (Escape, its close box, the
// host's delete, the core's end, the application's loop quitting) at every
// call point of its sessions, found by the loop: the unit waits and the
// other pumps, the boxes. The sessions, each step a person's in the window:
// the camera video started and stopped, an image, the unit's trace, the
// video started again and "Fermer"; the dead-pixel detection (a model, a
// serial number, the folder replaced, the conclusions agreed) and "Fermer".
// The modal window's object lives on its caller's stack: the button's
// handler ends its work and the modal loop returns, nothing freed is touched
// (the tests run under ASan), and the camera video is not left running.
class FactoryToolsLoop : public FactoryTools, public ::testing::WithParamInterface<uitest::SessionSlice> {
 protected:
  FactoryToolsLoop() : FactoryTools(0.02) {}
};

TEST_P(FactoryToolsLoop, EveryCallPointOfItsSessions) {
  const auto [index, slice] = GetParam();
  const QString window = QString::number(Dlg::kTemplateId);
  uitest::ModalSession buttons(window);
  buttons.SetSteps({
      {"camera video", ClickIn(buttons, Dlg::kContinuousVideo)},
      {"camera video stopped", ClickIn(buttons, Dlg::kContinuousVideo)},
      {"an image", ClickIn(buttons, Dlg::kGetImage)},
      // The fetch returns at once: the person waits, the window open, until
      // the trace came (a pump of the modal window's loop) or the unit's
      // link went with the core.
      {"the unit's trace", [&] {
         ClickIn(buttons, Dlg::kGetTrace)();
         const std::filesystem::path trace = m_current.Path() / "Trace.txt";
         PumpUntil([&] {
           return buttons.Window() == nullptr || !m_app->IsConnected() || std::filesystem::exists(trace);
         });
       }},
      {"camera video again", ClickIn(buttons, Dlg::kContinuousVideo)},
      {"Fermer", ClickIn(buttons, platform::IDOK)},
  });
  uitest::ModalSession detection(window);
  detection.SetSteps({
      {"model", InDialogOf(detection, [](ui::TemplateDialog& d) { ChooseModel(d, QStringLiteral("RQB")); })},
      {"serial number", InDialogOf(detection, [](ui::TemplateDialog& d) {
         uitest::Type(d, Dlg::kSerialNumber, QStringLiteral("SN-0042"));
       })},
      {"detection", ClickIn(detection, Dlg::kDeadPixels)},
      {"Fermer", ClickIn(detection, platform::IDOK)},
  });
  uitest::ModalSession& session = index == 0 ? buttons : detection;
  uitest::WindowLoop loop{index == 0 ? "factory tools, the buttons" : "factory tools, the dead-pixel detection",
                          window, {
      {"open", [&] {
         Dlg dialog(*m_app, m_host.get());
         dialog.DoModal();
       }},
  }};
  loop.answer = uitest::ModalSessionsAnswer(loop, {&session});
  loop.pumpSites = true;
  loop.pointsMayShift = true;  // the simulated unit answers from its own thread
  loop.start = [&] {
    ASSERT_NO_FATAL_FAILURE(StartSensorAgainIfEnded());
    PlantPictures({kBright, kBlack, kBlack, kBlack, kBlack});
    std::filesystem::remove(m_current.Path() / "Trace.txt");
    uitest::ReachBoxesOf(m_boxes);
    for (int i = 0; i < 4; ++i) m_boxes.QueueAnswer(platform::IDYES);
    m_requestMark = m_sim.Requests().Size();
  };
  loop.endCore = [&] { EndCore(*m_app); };
  loop.restartCore = [&] { RestartCore(*m_app, m_host.get()); };
  loop.check = [&](std::optional<uitest::WindowEnd> way) {
    m_boxes.WhileShown(nullptr);
    if (!way) session.ExpectEveryStepActed(loop.name);
    if (way && uitest::EndsTheCore(*way)) return;
    EXPECT_TRUE(PumpUntil([&] { return StreamStopped(); })) << "the camera video is not left running";
  };
  uitest::RunCallPointLoop(loop, slice);
}

// The window runs modally; the detection, the longest session, runs in
// three slices a way.
std::vector<uitest::SessionSlice> FactoryToolsSlices() {
  std::vector<uitest::SessionSlice> slices;
  for (int session : {0, 1})
    uitest::AddSessionSlices(slices, session, uitest::SessionWays(true, true), session == 1 ? 3 : 1);
  return slices;
}
std::string FactoryToolsSliceName(const ::testing::TestParamInfo<uitest::SessionSlice>& info) {
  return uitest::SessionSliceName({"Buttons", "Detection"}, info.param);
}
INSTANTIATE_TEST_SUITE_P(Slices, FactoryToolsLoop, ::testing::ValuesIn(FactoryToolsSlices()), FactoryToolsSliceName);
}  // namespace
