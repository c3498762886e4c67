// HOV raw scan files: every laser line (stripe) as the scanner delivered it,
// its pose and the packed image-point words of each camera (HOVWords.h),
// with the calibration that turns the words into points and, for the
// two-camera scanners, the fusion correction map. Nothing is converted when
// written; stripes convert lazily (CQV_HOVStripe). Read through the file
// itself (no view); written to a new file that takes the target's place
// when closed after success.
//
// Container of CQV_File, tag "HOV_____________", version 4 written, 1 to 4
// read. Blocks as written: 50, 51, 49 (when there is a map), 1, then one 52
// per stripe; 50, 51 and 49 are rewritten in place by EndWrite.
//
// 50, header, 17 N + E + 33 bytes (N cameras, E extra values):
//   N (byte), E (byte), calibration method (byte), N image windows of four
//   f32 (first column, first row, last column, last row), stripe total and
//   point total (u32), box (six f32: minimum x y z, maximum x y z), N + E - 2
//   zero bytes. A stored N of 0 reads as 2.
// 51, calibration. Grid (method 1): Lmin, Lmax, Cmin, Cmax, Q (i32), the
//   grid row after row, Q records of 16 doubles (before version 4 the last
//   eight read as 0). Coefficients (any other method): K (byte, 8 or 10),
//   N x K doubles, camera after camera.
// 49, fusion map: U, V (u32, 2..254), U x V cells of four doubles.
// 52, stripe: pose (16 doubles), E extra values (f32, version 2 and later),
//   a marker byte (1), the words (u16).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CQV_CalibQD.h"
#include "CQV_Fusion.h"
#include "CQV_Matrix.h"
#include "CQV_RWFile.h"

class CQV_HOVStripe;

class CQV_HOVFile : public CQV_RWFile {
  XELTO_DECLARE_SERIAL(CQV_HOVFile)

  static constexpr std::uint16_t kVersion = 4;
  static constexpr int kDefaultCameraCount = 2;
  static constexpr std::uint8_t kGridCalibration = 1;

  // A camera's image window in pixels: first column, first row, last
  // column, last row.
  using ImageWindow = std::array<float, 4>;
  static constexpr ImageWindow kDefaultWindow = {127.0f, 31.0f, 840.0f, 605.0f};

  // The 500-bin profile of the two cameras along the laser plane's u axis,
  // set from the coefficient calibration (CQV_HOVStripe::ComputeFieldOfView).
  struct ProfileParameters {
    std::uint32_t direction = 0;  // set: keep the largest v per bin, clear: the smallest
    double step = 0.0;
    double origin = 0.0;
    double end = 0.0;
    double secondMin = 0.0;  // v range
    double secondMax = 0.0;
  };

  // Both set the calibration method from the CalibrationMethod setting.
  CQV_HOVFile();
  explicit CQV_HOVFile(const std::wstring& name, CQV_ProgressSink* notifyWindow = nullptr);
  ~CQV_HOVFile() override;

  // Archive form: that of CQV_File, then version word 2. Loading opens the
  // named file for reading, else its bare name in the current folder; when
  // both fail the name is kept and the file stays closed.
  void Serialize(platform::Archive& archive) override;

  // With modeCreate: a new file with its 20-byte header. Otherwise reads the
  // file through itself: the header and every block (the answer is the
  // blocks'), registering the stripes without reading them.
  bool OpenFile(unsigned flags, int callerValue = 0) override;

  // Appends a CQV_HOVStripe (another kind is refused) to the list and,
  // unless writeLater is set, writes its block 52; the answer is the write's.
  bool AddRawStripe(std::unique_ptr<CQV_Stripe> stripe, bool writeLater) override;
  void FreeStripes() override;
  // Blocks 50 (totals as held, zero box), 51 and, when it succeeds, 49, then
  // the comment block, whose result is the answer (false at once when block
  // 50 fails).
  bool BeginWrite() override;
  // The stripe and point totals (each stripe's image points), the box of
  // all stripes and the image windows widened by the stripes' windows, into
  // block 50 in place; with calibration method 0 blocks 51 and 49 are
  // rewritten too (in place when written before, with the same length).
  bool EndWrite() override;
  // A TAZ file at the path: comment, info block, header and the stripes'
  // points (one in keepOneIn); the calibration criteria when recorded.
  bool SaveAs(const std::wstring& path, int keepOneIn) override;

  // The words of a stripe block (after pose, extra values and marker);
  // none when the block does not lie within the file.
  std::optional<std::vector<std::uint16_t>> LoadStripeWords(std::int64_t chunkOffset) const;
  // The same words kept for the last block asked until another is asked or
  // the file is opened again (the conversions of one stripe read them many
  // times in a row); empty when they cannot be read.
  std::span<const std::uint16_t> StripeWords(std::int64_t chunkOffset) const;

  // Block 51: grid calibration, after adding "model-serial" to the comment;
  // coefficients, false without a table. Block 49: nothing (true) under
  // grid calibration or without a map. Both are written at the end the
  // first time and in place afterwards (false when the length changed).
  bool WriteCalibrationChunk();
  bool WriteFusionChunk();
  // Block 52 from the stripe's pose, extra values and words.
  bool WriteStripeChunk(CQV_HOVStripe& stripe);

  void SetCalibration(const CQV_CalibQD& calibration) { m_calibration = calibration; }
  const CQV_CalibQD& GetCalibration() const { return m_calibration; }
  // K (0 without a table). With K = 8, 10 doubles per camera (two zeros
  // added); camera 1 or 2 gives its own, camera 0 both. With K = 10 camera
  // c gives its K doubles and camera 0 the whole table. 0, out empty, for a
  // camera the file does not have (camera 0 needs two).
  int GetCalibrationCoefficients(std::vector<double>& out, int camera) const;
  // Records a fusion quality (0..255) as calibration criterion.
  void UpdateCalibrationStatistics(int criterion);
#ifdef XELTO_DRIVER_BUILD
  // Coefficient calibration: the table becomes the camera count x K
  // coefficients and the fusion is set up with them and the map (the
  // answer is the fusion's). Grid calibration: true, nothing done.
  bool SetCoefficientBlock(int K, const double* coefficients, int U = 0, int V = 0,
                           std::span<const FusionMapCell> cells = {});
#endif

  std::uint8_t GetCalibrationMethod() const { return m_calibrationMethod; }
  bool IsGridCalibration() const { return m_calibrationMethod == kGridCalibration; }
  int GetCameraCount() const { return static_cast<int>(m_imageWindows.size()); }
  // The window of camera 0.. (the default window for a camera the file lacks).
  ImageWindow GetImageWindow(int camera) const;
  int GetCoefficientCount() const { return m_coefficientCount; }
  const ProfileParameters& GetProfileParameters() const { return m_profile; }
  void SetProfileParameters(const ProfileParameters& parameters) { m_profile = parameters; }
  CQV_Fusion& GetFusion() { return *m_fusion; }
  bool HasStatistics() const { return m_statistics; }
  std::int16_t GetBestCriterion() const { return m_bestCriterion; }
  std::int16_t GetWorstCriterion() const { return m_worstCriterion; }
  std::int16_t GetMeanCriterion() const { return m_meanCriterion; }

 protected:
  bool OnHOVHeaderChunk(const Chunk& chunk) override;
  bool OnCalibrationChunk(const Chunk& chunk) override;
  bool OnHOVStripeChunk(const Chunk& chunk) override;
  bool OnFusionGridChunk(const Chunk& chunk) override;

 private:
  void ResetContents();
  bool CheckVersion();
  std::size_t StripeFixedSize() const;
  void AppendStripe(std::unique_ptr<CQV_HOVStripe> stripe, int growth);
  std::vector<std::uint8_t> HeaderPayload(const std::array<float, 6>& box) const;
  std::vector<std::uint8_t> CalibrationPayload() const;
  std::vector<std::uint8_t> FusionPayload() const;
  bool WriteHeaderChunk(const std::array<float, 6>& box);
  // The calibration criteria and the map's fill rate and mean gap, on standard output.
  void PrintStatistics() const;

  std::uint8_t m_calibrationMethod;
  std::vector<ImageWindow> m_imageWindows;
  std::uint8_t m_coefficientCount = 0;
  std::vector<double> m_coefficients;
  std::int64_t m_calibrationOffset = -1;
  std::size_t m_calibrationLength = 0;
  std::int64_t m_fusionOffset = -1;
  std::size_t m_fusionLength = 0;
  ProfileParameters m_profile;
  std::unique_ptr<CQV_Fusion> m_fusion;
  bool m_statistics = false;
  std::int16_t m_bestCriterion = 255;
  std::int16_t m_worstCriterion = 0;
  std::int16_t m_meanCriterion = 0;
  CQV_CalibQD m_calibration;
  // The words of the block last asked of StripeWords, at that offset.
  mutable std::int64_t m_wordsOffset = -1;
  mutable std::optional<std::vector<std::uint16_t>> m_words;
};
