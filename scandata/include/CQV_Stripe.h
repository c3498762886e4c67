// One laser line (stripe) of a scan file of any kind: the polymorphic base
// that gives access to its image points, its 3D points and its pose.
//
// The base answers "nothing" for every point operation; the kinds of scan
// file override what their stripes can give. Lists returned by the point
// operations are new objects owned by the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "CQV_BoundingBox.h"
#include "CQV_ListLC.h"
#include "CQV_ListPoint.h"
#include "CQV_Matrix.h"
#include "CQV_Plane.h"

class CQV_File;

class CQV_Stripe {
 public:
  // A camera's image window, in pixels: all zero when the stripe has none.
  struct ImageBounds {
    float firstColumn = 0.0f;
    float firstRow = 0.0f;
    float lastColumn = 0.0f;
    float lastRow = 0.0f;
  };

  // id: where the stripe lies in its file; pointCount: its number of points;
  // index: its position among the file's stripes.
  CQV_Stripe(CQV_File* file, std::int64_t id, int pointCount, int index);
  CQV_Stripe(const CQV_Stripe&) = delete;
  CQV_Stripe& operator=(const CQV_Stripe&) = delete;
  virtual ~CQV_Stripe();

  // The image points of a camera (1-based); none in the base.
  virtual std::unique_ptr<CQV_ListLC> GetListLC(int camera);
  // The points in the stripe's own frame; none in the base.
  virtual std::unique_ptr<CQV_ListPoint> BuildListPoint();
  // The given camera points moved into a new list, each transformed by the
  // stripe's pose; none in the base.
  virtual std::unique_ptr<CQV_ListPoint> TransformCameraPoints(CQV_ListPoint& points);
  // The 3D points in the file's frame; none in the base.
  virtual std::unique_ptr<CQV_ListPoint> GetListPoint();
  // The 3D points, moved into the file's reference frame only when
  // applyReference is set; none in the base.
  virtual std::unique_ptr<CQV_ListPoint> ReadListLC(bool applyReference);
  // The addresses of the stripe's point records in the file's view (valid
  // while the file stays open); none in the base.
  virtual std::unique_ptr<std::vector<const std::uint8_t*>> GetFlaggedListPoint();
  // The points as x, y, z float triples in a buffer owned by the stripe's
  // kind (valid until the next call on this thread); answers the number of
  // points, 0 in the base (out then null).
  virtual int GetPointsFloat(const float*& out);
  // Rewrites the stripe's points in its file from the list (none: only
  // positions the file at the points); false in the base.
  virtual bool LoadPoints(const CQV_ListPoint* points);

  // The box of GetListPoint's points, built on first use and kept until
  // ResetBoundingBox; none for a stripe without points.
  virtual const CQV_BoundingBox* GetBoundingBox();
  virtual void SetMatrix(const double elements[16]);
  virtual void SetExtraValues(const double values[6]);
  // The plane through the box's corners and the pose's origin; none without
  // a box, or when a corner coincides with that origin.
  virtual std::unique_ptr<CQV_Plane> GetPlane();
  // The stripe's pose; the identity in the base.
  virtual void GetMatrix(CQV_Matrix& out);
  virtual bool HasData();
  // The image window of camera 0 or 1; empty in the base.
  virtual ImageBounds GetImageBounds(int camera);
  virtual void SetId(std::int64_t id);
  virtual void ResetPointCount();
  virtual std::uint32_t& GetFileColorRef();
  virtual int GetFileAttribute1();
  virtual int& GetIndexRef();

  void ResetBoundingBox() { m_boundingBox.reset(); }

  // The solvers of the profile smoothing of the raw stripes.
  //
  // Solves the n x n system A x = b (A row after row) by Gaussian
  // elimination with partial pivoting; A and b are changed (x lies apart
  // from A). False, x unchanged, when a pivot's magnitude is below minPivot
  // (0.01 for the HOV stripes, 1e-6 for the DOJ stripes).
  static bool SolveLinearSystem(int n, double* A, double* b, double* x, double minPivot = 0.01);
  // The least-squares line y = a + b x from the sums n, Sx, Sy, Sxx, Sxy:
  // D = n Sxx - Sx Sx, a = (Sy Sxx - Sxy Sx) / D, b = (n Sxy - Sx Sy) / D.
  // False when D is 0 (all x equal) or a result is not finite.
  static bool FitLine(const double sums[5], double& a, double& b);
  std::int64_t GetId() const { return m_id; }
  int GetPointCount() const { return m_pointCount; }
  CQV_File* GetFile() const { return m_file; }

 protected:
  std::int64_t m_id;
  std::unique_ptr<CQV_BoundingBox> m_boundingBox;
  CQV_File* m_file;
  int m_pointCount;
  int m_index;
};
