#include "CQV_DialogViewCamera.h"

#include "CQV_CalibQD.h"
#include "DriverSettings.h"

#include <GL/gl.h>

#include <optional>

namespace {

// The frame's margins in the fit box: 15 before, 20 after.
constexpr int kMarginBefore = 15;
constexpr int kMarginAfter = 20;
// The cross-hair's vertical line stops this far inside the frame; its
// horizontal line reaches this far each side of the centre.
constexpr int kCrossInset = 50;
constexpr int kCrossReach = 60;

// The fit box's diagonal over the projection's half-size, per model.
double ZoomDivisor(const std::wstring& model) {
  if (model == L"Tavrel RQA" || model == L"Tavrel RQB") return 3.4;
  if (model == L"Tavrel RQC") return 3.0;
  return 3.085;
}

bool IsOrigin(const CQV_Point& point) { return point.x == 0.0 && point.y == 0.0 && point.z == 0.0; }

}  // namespace

CQV_DialogViewCamera::CQV_DialogViewCamera() : CQV_DialogView(false) {
  m_pBoundingBox = std::make_unique<CQV_BoundingBox>(CQV_Point(m_nFirstX - kMarginBefore, m_nFirstY - kMarginBefore, 0),
                                                     CQV_Point(m_nLastX + kMarginAfter, m_nLastY + kMarginAfter, 0));
}

CQV_DialogViewCamera::~CQV_DialogViewCamera() = default;

void CQV_DialogViewCamera::Setup(int firstX, int lastX, int firstY, int lastY, const std::wstring& model) {
  m_strModel = model;
  m_bRaw = model == L"Production" ? 1 : 0;
  m_nFirstX = firstX;
  m_nLastX = lastX;
  m_nFirstY = firstY;
  m_nLastY = lastY;
  m_pBoundingBox = std::make_unique<CQV_BoundingBox>(CQV_Point(firstX - kMarginBefore, firstY - kMarginBefore, 0),
                                                     CQV_Point(lastX + kMarginAfter, lastY + kMarginAfter, 0));
  if (m_pGL != nullptr) {
    m_pGL->SetupProjection(static_cast<float>(m_pBoundingBox->GetDiagonal() / ZoomDivisor(model)));
    m_pGL->m_gradient = false;
    m_pGL->SetBackgroundColor(0, 0, 0);
    m_pGL->m_fitMargin = 1.0f;
  }
  m_pCalib = std::make_unique<CQV_CalibQD>();
  if (!m_pCalib->Read(GetCurrentCalibrationName(), false)) m_pCalib.reset();
  FindOpticalCentre();
  if (m_pGL != nullptr) m_pGL->Repaint();
}

// The image point nearest the laser plane's X = 0 sets the centre row; among
// the others, the one nearest Y = 0 sets the centre column. Points that map
// to X = Y = 0 (outside the calibrated grid) are left out.
void CQV_DialogViewCamera::FindOpticalCentre() {
  if (m_pCalib == nullptr) return;
  const int firstRow = m_pCalib->GetFirstRow(), lastRow = m_pCalib->GetLastRow();
  const int firstColumn = m_pCalib->GetFirstColumn(), lastColumn = m_pCalib->GetLastColumn();
  std::optional<double> bestX2, bestY2;
  for (int r = firstRow; r < lastRow; ++r) {
    for (int c = firstColumn; c < lastColumn; ++c) {
      const CQV_Point point = m_pCalib->CameraToLaser(static_cast<float>(r), static_cast<float>(c));
      if (point.x == 0.0 && point.y == 0.0) continue;
      const double x2 = point.x * point.x, y2 = point.y * point.y;
      if (!bestX2) {
        m_nCentreRow = r;
        m_nCentreColumn = c;
        bestX2 = x2;
        bestY2 = y2;
      } else if (x2 < *bestX2) {
        bestX2 = x2;
        m_nCentreRow = r;
      } else if (y2 < *bestY2) {
        bestY2 = y2;
        m_nCentreColumn = c;
      }
    }
  }
}

void CQV_DialogViewCamera::SetLine(const std::vector<ImagePoint>* points) {
  m_pLine = points != nullptr ? std::make_unique<std::vector<ImagePoint>>(*points) : nullptr;
  if (m_pGL != nullptr) m_pGL->Repaint();
  repaint();
}

void CQV_DialogViewCamera::OnPaint() {
  if (m_pGL == nullptr || m_pGL->IsGestureRunning()) return;
  m_pGL->BeginScene(true, false);
  glDisable(GL_LIGHTING);
  if (m_pBoundingBox != nullptr) {
    // Image rows grow downward; the frame's centre is the view's.
    glRotated(180.0, 1.0, 0.0, 0.0);
    glTranslated(-(m_nFirstX + m_nLastX) / 2.0, -(m_nFirstY + m_nLastY) / 2.0, 0.0);
  }
  if (!m_bRaw && m_pCalib != nullptr) {
    glColor3f(0.8f, 0.8f, 0.8f);
    glBegin(GL_LINES);
    glVertex2i(m_nCentreColumn, m_nFirstY + kCrossInset);
    glVertex2i(m_nCentreColumn, m_nLastY - kCrossInset);
    glVertex2i(m_nCentreColumn + kCrossReach, m_nCentreRow);
    glVertex2i(m_nCentreColumn - kCrossReach, m_nCentreRow);
    glEnd();
  }
  if (m_pLine != nullptr) {
    const bool everyPoint = m_bRaw || m_pCalib == nullptr;
    glPointSize(m_fPointSize);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_POINTS);
    for (const ImagePoint& point : *m_pLine) {
      if (everyPoint || !IsOrigin(m_pCalib->CameraToLaser(point.row, point.column))) glVertex2f(point.column, point.row);
    }
    glEnd();
  }
  glEnable(GL_LIGHTING);
  m_pGL->EndScene();
}
