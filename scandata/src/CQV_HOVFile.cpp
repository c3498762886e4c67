// CQV_HOVFile: construction, opening, the archive form, the coefficient
// table and the calibration statistics.
#include "CQV_HOVFile.h"

#include <algorithm>
#include <cstdio>

#include "CQV_CalibSettings.h"
#include "CQV_HOVStripe.h"
#include "Files.h"
#include "Text.h"

XELTO_IMPLEMENT_SERIAL(CQV_HOVFile, CQV_RWFile, 2 | platform::VersionableSchema)

namespace {

// The archive version that Serialize passes to SerializeReopening.
constexpr std::uint16_t kArchiveVersion = 2;
// Fusion of a HOV file: compression 99 %, sampling from the laser source.
constexpr double kCompressPercent = 99.0;

}  // namespace

// Delegates to the main constructor with an empty name and no progress sink.
CQV_HOVFile::CQV_HOVFile() : CQV_HOVFile(std::wstring(), nullptr) {}

// The calibration method starts from the current global calibration settings, and a header read
// later overrides it. The fusion object gets 99 % compression, source mode 0 and this file.
CQV_HOVFile::CQV_HOVFile(const std::wstring& name, CQV_ProgressSink* notifyWindow)
    : CQV_RWFile(name, notifyWindow),
      m_calibrationMethod(static_cast<std::uint8_t>(CQV_CalibSettings::Current().GetCalibrationMethod())),
      m_imageWindows(kDefaultCameraCount, kDefaultWindow),
      m_fusion(std::make_unique<CQV_Fusion>(this, kCompressPercent, 0)) {}

CQV_HOVFile::~CQV_HOVFile() = default;

// An offset of -1 marks a block not yet placed in the file. Dropping the cached words forces
// StripeWords to read again.
void CQV_HOVFile::ResetContents() {
  CQV_RWFile::ResetContents();
  m_calibrationOffset = m_fusionOffset = -1;
  m_calibrationLength = m_fusionLength = 0;
  m_imageWindows.assign(kDefaultCameraCount, kDefaultWindow);
  m_wordsOffset = -1;
  m_words.reset();
}

bool CQV_HOVFile::OpenFile(unsigned flags, int callerValue) {
  ResetContents();
  // ResetContents keeps the coefficient table, and only opening without modeCreate clears it, so a
  // file being created keeps the table it already holds.
  if (!(flags & modeCreate)) {
    m_coefficientCount = 0;
    m_coefficients.clear();
  }
  if (OpenRawFile(flags, callerValue, kindHOV, kVersion)) return true;
  // A file that could not be opened (shown in a message box) is reported
  // on standard output too.
  if (!IsOpen()) std::printf("strReason = '%s'\n", GetLastError().c_str());
  return false;
}

void CQV_HOVFile::FreeStripes() { m_listStripe.reset(); }

// An out-of-range camera gets the default window instead of an error.
CQV_HOVFile::ImageWindow CQV_HOVFile::GetImageWindow(int camera) const {
  if (camera < 0 || camera >= GetCameraCount()) return kDefaultWindow;
  return m_imageWindows[static_cast<std::size_t>(camera)];
}

// Cameras are numbered from 1, and camera 0 asks for cameras 1 and 2 together, which needs at
// least two cameras. The method returns K with out filled, or 0 with out empty.
int CQV_HOVFile::GetCalibrationCoefficients(std::vector<double>& out, int camera) const {
  out.clear();
  const int K = m_coefficientCount;
  const int cameras = GetCameraCount();
  if (K == 0 || m_coefficients.empty() || camera < 0 || camera > cameras || (camera == 0 && cameras < 2)) return 0;
  // Every block read lies within the table (camera 0 reads the first two).
  const int lastCamera = camera == 0 ? 2 : camera;
  if (m_coefficients.size() < static_cast<std::size_t>(lastCamera) * K) return 0;
  const auto block = [&](int c) {
    return std::span<const double>(m_coefficients).subspan(static_cast<std::size_t>((c - 1) * K),
                                                           static_cast<std::size_t>(K));
  };
  // With K of 8, each block is padded with two zeros to ten values. For example, camera 0 gives 20
  // values (camera 1's 8 values, 0, 0, camera 2's 8 values, 0, 0), yet the method still returns 8.
  if (K == 8) {
    for (int c = camera == 0 ? 1 : camera; c <= lastCamera; ++c) {
      out.insert(out.end(), block(c).begin(), block(c).end());
      out.insert(out.end(), {0.0, 0.0});
    }
  } else if (camera == 0) {
    // Here camera 0 takes the whole table, which holds every camera's block and not only the first
    // two.
    out = m_coefficients;
  } else {
    out.assign(block(camera).begin(), block(camera).end());
  }
  return K;
}

// Setting m_statistics makes SaveAs print and store these figures. The criterion is narrowed to 16
// bits. The mean halves towards each new value and restarts whenever it is 0, so the values 10, 20
// and 30 give means of 10, 15 and 22.
void CQV_HOVFile::UpdateCalibrationStatistics(int criterion) {
  m_statistics = true;
  const auto value = static_cast<std::int16_t>(criterion);
  if (value > m_worstCriterion) m_worstCriterion = value;
  if (value < m_bestCriterion) m_bestCriterion = value;
  m_meanCriterion = m_meanCriterion == 0 ? value : static_cast<std::int16_t>((m_meanCriterion + value) / 2);
}

void CQV_HOVFile::Serialize(platform::Archive& archive) { SerializeReopening(archive, kArchiveVersion, 1); }
