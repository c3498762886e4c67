// Two-camera fusion: the scanners of the NDS line see the laser line with two
// cameras, each with its own homography from image (row l, column c) to the
// laser plane (u, v). CQV_Fusion merges both cameras' image points of one
// laser line into one profile:
//   - it keeps the points inside the part of the plane both cameras see (a
//     box in each camera's image), drops spikes ("parasites"),
//   - orders the points by their polar angle about a sampling origin (the
//     laser source, or the point where the cameras' row lines meet),
//   - measures for each point the gap to the line through the other camera's
//     two neighbouring points, along the ray from the origin,
//   - moves both cameras' points half the gap towards each other,
//   - and learns the gaps in a correction map over (radius, angle) so that
//     points without a partner can still be corrected.
//
// Set-up (Init) derives everything from the two homographies and detects the
// scanner model from the width of the field's far side; an unknown model has
// no source position and no gap limit, and such a set-up refuses to fuse.
// Tuning comes from "VFUSION.INI" (section FUSION) in the hardware folder;
// with DEBUG_MODE=1 the set-up appends a report to "Fusion.log" in the
// current folder.
//
// Map: U x V cells (U along the radius, V along the angle), cell (i, j) at
// i + j U, each four doubles: gap, weight, radius, angle.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CQV_File;
class CQV_ListLC;
class CQV_ListPoint;
class CQV_Matrix;

namespace platform {
class Archive;
class IniReader;
}

// One cell of the correction map (32 bytes, the layout of the files).
struct FusionMapCell {
  double gap = 0.0;
  double weight = 0.0;
  double radius = 0.0;
  double angle = 0.0;
};
static_assert(sizeof(FusionMapCell) == 32);

// The tuning of a fusion object: the defaults, replaced key by key by the
// settings file. Index 0 of the per-model pairs is NDSA, index 1 NDSB.
struct FusionSettings {
  double sourceDistance[2] = {407.6, 552.6};  // laser source to field centre
  double bottomWidth[2] = {25.0, 70.0};       // width of the field's far side
  double bottomTolerance = 5.0;               // model detection tolerance
  double parasiteAngle = 40.0;                // degrees
  int debugMode = 0;                          // 1: report to Fusion.log
  int debugStripeNumber = -1;                 // kept, not used
  double compressPercent = 100.0;             // below 100: compression active
  int sourceMode = 0;                         // 0 laser source, 1 row-line convergence point
  int radiusCells = 10;                       // U
  int angleCells = 10;                        // V
  double gapLimit[2] = {0.4, 0.7};            // largest accepted gap between the cameras
  bool cleanMode = false;                     // drop points that cannot be corrected
  double weightLimit = 100.0;                 // saturation of a cell's weight
  int decimation = 1;                         // keep every n-th point of the profile
};

class CQV_Fusion {
 public:
  enum Model { modelUnknown = 0, modelNDSA = 1, modelNDSB = 2 };
  // Direction from the object towards the sensor along the depth axis.
  enum Axis { axisUIncreasing, axisUDecreasing, axisVIncreasing, axisVDecreasing };

  static constexpr int kMaxEntries = 2048;       // points of one fusion, both cameras
  static constexpr int kCoefficients = 10;       // a0..a7 homography, a8, a9 plane offsets
  static constexpr int kMinMapSize = 2;
  static constexpr int kMaxMapSize = 254;
  static constexpr std::uint16_t kGridBlockType = 49;
  // Image window of both cameras.
  static constexpr double kFirstRow = 31.0, kLastRow = 605.0, kFirstColumn = 127.0, kLastColumn = 840.0;
  static constexpr const char* kSettingsFileName = "VFUSION.INI";
  static constexpr const char* kLogFileName = "Fusion.log";

  // A plane point (u, v).
  struct PlanePoint {
    double u = 0.0;
    double v = 0.0;
  };
  // A camera's box in the image: the common field seen by that camera.
  struct ImageBox {
    float firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
  };

  // file: the owning scan file (its reference frame applies to the output;
  // without a file the object has no working array and fuses nothing).
  // compressPercent: below 100 shrinks the common field by (100 - p) %.
  CQV_Fusion(CQV_File* file, double compressPercent, int sourceMode);
  CQV_Fusion(const CQV_Fusion&) = delete;
  CQV_Fusion& operator=(const CQV_Fusion&) = delete;
  virtual ~CQV_Fusion();

  // Reads "VFUSION.INI" (hardware folder; the current folder when none is
  // set): every key whose text is a number within its range replaces its
  // setting. Marks the settings as read; true when any key replaced one.
  bool ReadIniFile();
  // The same from settings already read (section FUSION of ini).
  bool ReadSettings(const platform::IniReader& ini);
  // The file ReadIniFile reads.
  static std::string SettingsFilePath();

  // Set-up from two blocks of K doubles (camera 1 then camera 2; K = 8 or
  // 10, the coefficients beyond K taken as 0), then SetMapSize(U, V, cells)
  // (0 keeps a size; no cells: zero cells). Reads the settings file first
  // unless already read. False, with no set-up, for another K, no
  // coefficients, a coefficient that is not finite, or in source mode 1
  // when the cameras' row lines do not meet.
  bool Init(int K, const double* coefficients, int U = 0, int V = 0, std::span<const FusionMapCell> cells = {});

  // One fused profile as a new list of CQV_CameraPoint (flag = camera + 1):
  // laser-plane points (x = u, y = v, z = 0) with laserPlane, else the
  // points through the pose and then the file's reference frame. None
  // without a pose when laserPlane is false, without a file, without a
  // set-up, for an unknown model, when the working array cannot grow to
  // the profiles, or when no point is kept. *quality, when
  // asked, gets 255 or the mean gap measured since the first fusion of this
  // object scaled to the gap limit (0..255).
  std::unique_ptr<CQV_ListPoint> Fuse(const CQV_ListLC* camera1, const CQV_ListLC* camera2, bool laserPlane,
                                      const CQV_Matrix* pose, int* quality);

  // A non-zero U or V replaces that size. When both lie in 2..254 the map is
  // (re)allocated with the cells (U x V of them) or zeros, non-finite gaps
  // and weights are cleared, the coordinates are set, and the answer is
  // true; otherwise (or for a cell count other than U x V) both sizes
  // become 0, there is no map, and the answer is false.
  bool SetMapSize(int U, int V, std::span<const FusionMapCell> cells = {});
  // The cells (null without a map) and the sizes.
  const FusionMapCell* GetMap(int& U, int& V) const;
  // Mean weight x 100 / weight limit; 0 without a map.
  double GetMapFillRate() const;
  // Root mean square of the gaps of the cells whose gap is not 0; 0 when none.
  double GetMapRms() const;
  // Bilinear gap at (radius, angle) from cells (i, j), (i, j+1), (i+1, j+1),
  // (i+1, j); 0 when those cells are not all in the map.
  double InterpolateMap(int i, int j, double radius, double angle) const;
  // Adds d x bilinear weight / (weight + 1) to each of those four cells and
  // counts one more update in each weight below the limit; nothing when the
  // cells are not all in the map or d is not finite.
  void UpdateMap(int i, int j, double radius, double angle, double d);

  // Camera 0 or 1: the homography without the plane offsets a8, a9; false
  // (outputs 0) without a set-up, for another camera, or where the map is
  // singular.
  bool ImageToPlane(int camera, double l, double c, PlanePoint& out) const;
  bool PlaneToImage(int camera, double u, double v, double& l, double& c) const;

#ifdef XELTO_DRIVER_BUILD
  // The map as an archive block: 16-bit type 49, 32-bit length 32 U V + 4,
  // 16-bit U and V, the cells. Nothing is read or written without a map.
  // Loading skips a block of another type; U or V outside 2..254 throws
  // ArchiveException(badSchema), a length that does not match throws
  // ArchiveException(generic); a failed load leaves the map as it was.
  void SerializeGrid(platform::Archive& archive);
#endif

  const FusionSettings& GetSettings() const { return m_settings; }
  bool IsSetUp() const { return m_setUp; }
  Model GetModel() const { return m_model; }
  Axis GetAxis() const { return m_axis; }
  // The model's gap limit; 0 for an unknown model.
  double GetGapLimit() const { return m_gapLimit; }
  // Width of camera 1's far field side, from which the model is detected.
  double GetFarWidth() const { return m_farWidth; }
  PlanePoint GetOrigin() const { return m_origin; }
  double GetAngleOffset() const { return m_angleOffset; }
  double GetMaxAngle() const { return m_tMax; }
  double GetMinRadius() const { return m_rMin; }
  double GetMaxRadius() const { return m_rMax; }
  double GetNeighbourAngleLimit() const { return m_neighbourLimit; }
  const ImageBox& GetBox(int camera) const { return m_box[camera & 1]; }
  bool IsReversed(int camera) const { return m_reverse[camera & 1]; }
  // Corners of the common field (positions 0..3: u low v high, u high v
  // high, u high v low, u low v low), after compression.
  const std::array<PlanePoint, 4>& GetCommonField() const { return m_common; }
  int GetStripeCount() const { return m_stripeCount; }

 private:
  struct Entry;
  struct SetupReport;
  using Coefficients = std::array<double, kCoefficients>;

  void ReleaseSetup();
  bool ComputeSetup(SetupReport& report);
  void DetectModel(const std::array<PlanePoint, 4>& field, const PlanePoint& centre);
  void ComputeAngleRange();
  void ComputeRadiusRange();
  void SetMapCoordinates();
  void WriteReport(const SetupReport& report) const;

  bool ReserveEntries(const CQV_ListLC* camera1, const CQV_ListLC* camera2);
  void FillEntries(const CQV_ListLC* points, int camera);
  void RejectParasites(int camera);
  void FuseRuns();
  bool Partners(const Entry& before, const Entry& after, std::uint8_t camera) const;
  void FuseEntry(Entry& entry, const Entry* before, const Entry* after);
  bool MeasureGap(const Entry& entry, const Entry& first, const Entry& second, double& gap) const;
  // The map cell (i, j) of a point, false when it lies outside the map.
  bool CellOf(double radius, double angle, int& i, int& j) const;
  void CorrectPoint(Entry& entry, double gap) const;
  int Quality() const;
  std::unique_ptr<CQV_ListPoint> Output(bool laserPlane, const CQV_Matrix* pose) const;

  CQV_File* m_file;
  FusionSettings m_settings;
  bool m_settingsRead = false;
  int m_mapU;
  int m_mapV;
  std::vector<FusionMapCell> m_map;

  // Set-up results.
  bool m_setUp = false;
  std::array<Coefficients, 2> m_coefficients{};
  std::array<ImageBox, 2> m_box{};
  std::array<bool, 2> m_reverse{};
  std::array<PlanePoint, 4> m_common{};
  PlanePoint m_origin;
  double m_angleOffset = 0.0;
  double m_parasiteCos = 0.0;
  Model m_model = modelUnknown;
  Axis m_axis = axisUIncreasing;
  double m_farWidth = 0.0;
  double m_gapLimit = 0.0;
  double m_videoLineAngle = 0.0;
  double m_neighbourLimit = 0.0;
  double m_rMin = 0.0, m_rMax = 0.0, m_tMin = 0.0, m_tMax = 0.0;
  double m_radiusStep = 0.0, m_angleStep = 0.0;

  // Working array (used only when bound to a file; it grows with the
  // profiles up to kMaxEntries) and the running totals of this object's
  // fusions.
  std::vector<Entry> m_entries;
  int m_stripeCount = 0;
  std::int64_t m_gapCount = 0;
  double m_gapSum = 0.0;
};
