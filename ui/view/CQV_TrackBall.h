// The virtual trackball of the 3D views: the window maps onto a ball of
// radius 0.8 (the window spanning -1..1) joined at its rim to a hyperbolic
// sheet; each drag step gives a rotation quaternion composed into the
// current one, which becomes the view engine's rotation matrix.
//
// Archive form: version word 1, then the current quaternion x, y, z, w as
// doubles (34 bytes). Another version loads the identity.
#pragma once

#include "Serializable.h"

class CQV_TrackBall : public platform::Serializable {
  XELTO_DECLARE_SERIAL(CQV_TrackBall)

  static constexpr double kRadius = 0.8;
  // Every this many additions, shared by all trackballs, the sum is rescaled.
  static constexpr int kRenormalizeCount = 97;

  struct Quaternion {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;
  };

  CQV_TrackBall();

  void Serialize(platform::Archive& archive) override;

  void SetWindowSize(int width, int height);
  void SetLastPoint(int x, int y);
  void SetQuaternion(double x, double y, double z, double w);
  // Current quaternion = the rotation of the drag (window spans -1..1).
  void SetFromDrag(double x1, double y1, double x2, double y2);
  // One drag step to the pixel (x, y); writes the rotation matrix of the
  // current quaternion into m (also when nothing moved); nothing at all
  // while the window has no size.
  void OnMouseMove(int x, int y, double m[16]);

  // The rotation of a drag from (x1, y1) to (x2, y2); none for a drag of no length.
  static Quaternion Rotate(double x1, double y1, double x2, double y2);
  // The composition of q1 and q2; on every 98th addition of the process the
  // result is divided by the sum of its squared components.
  static Quaternion AddQuaternions(const Quaternion& q1, const Quaternion& q2);
  static void BuildRotationMatrix(double m[16], const Quaternion& q);
  // Depth of the ball (or of the sheet beyond its rim) under (x, y).
  static double ProjectToSphere(double r, double x, double y);

  const Quaternion& GetQuaternion() const { return m_current; }
  const Quaternion& GetLastIncrement() const { return m_lastIncrement; }
  bool IsSpinning() const { return m_spinning != 0; }

 private:
  int m_width = 0;
  int m_height = 0;
  int m_lastX = 0;
  int m_lastY = 0;
  int m_spinning = 0;
  Quaternion m_current;
  Quaternion m_lastIncrement;
};
