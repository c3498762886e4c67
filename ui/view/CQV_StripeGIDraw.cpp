// CQV_StripeGI: drawing the points of a line.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CQV_StripeGI.h"
#include "ConfigSettings.h"

namespace {

// Indices are tightly packed x, y, z float triples (stride 0), so index i addresses floats 3i to
// 3i+2.
const float kWhite[3] = {1.0f, 1.0f, 1.0f};

// Indices of the points drawn by one call (shared, GUI thread only).
std::vector<GLuint>& IndexBuffer() {
  // One vector reused by every draw call of every item; each caller clears it before filling, so
  // its contents last only until the next draw.
  static std::vector<GLuint> indices;
  return indices;
}

// Draws the listed points of the float triples as one points primitive.
void DrawIndexed(const float* xyz, const std::vector<GLuint>& indices, const float color[3], float size) {
  if (indices.empty()) return;
  glColor3fv(color);
  glPointSize(size);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, xyz);
  glDrawElements(GL_POINTS, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
  glDisableClientState(GL_VERTEX_ARRAY);
}

// The thinning while the view moves: every n-th point (n = MovingNbPoint,
// at least 1) and the point size.
struct Thinning {
  int step;
  float size;
};

Thinning MovingThinning(float pointSize) {
  const CQV_ConfigSettings& settings = *GetConfigSettings();
  // MovingNbPoint 0 becomes a step of 1, so the stride loops in DrawThin and DrawThinSelection
  // still advance.
  const int step = static_cast<int>(std::max<std::uint32_t>(settings.MovingNbPoint, 1));
  // Only used with MovingBiggerPoints: MovingNbStripe 2 and MovingNbPoint 8 give sqrt(16) = 4, so
  // a point size of 2 is drawn as 8.
  const double factor = std::sqrt(static_cast<double>(settings.MovingNbStripe) * settings.MovingNbPoint);
  return {step, settings.MovingBiggerPoints ? static_cast<float>(pointSize * factor) : pointSize};
}

// Vertices of every point of the list in one colour, inside the caller's
// primitive; answers their count.
int EmitVertices(const CQV_ListPoint* points, const float color[3]) {
  if (!points) return 0;
  glColor3fv(color);
  int emitted = 0;
  // Null entries are skipped and not counted, so the answer can be lower than the list size.
  for (int i = 0; i < points->GetSize(); ++i) {
    if (const CQV_Point* point = points->GetAt(i)) {
      glVertex3d(point->x, point->y, point->z);
      ++emitted;
    }
  }
  return emitted;
}

}  // namespace

// Records how many points this draw emitted.
void CQV_StripeGI::Draw() { m_drawnCount = DrawShown(m_color); }

int CQV_StripeGI::DrawShown(const float color[3]) {
  const float* xyz = nullptr;
  const int count = GetPointArray(xyz);
  std::vector<GLuint>& indices = IndexBuffer();
  indices.clear();
  // Empty mark and deleted arrays mean every point is shown, so the whole array goes out in one
  // glDrawArrays without building indices.
  const bool allShown = m_marks.empty() && m_deleted.empty();
  if (allShown && count > 0) {
    glColor3fv(color);
    glPointSize(m_pointSize);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz);
    glDrawArrays(GL_POINTS, 0, count);
    glDisableClientState(GL_VERTEX_ARRAY);
    return count;
  }
  // Otherwise only indices passing IsPointShown are listed, and the answer is that list's length:
  // 10 points with 3 deleted give 7.
  for (int i = 0; i < count; ++i) {
    if (IsPointShown(i)) indices.push_back(static_cast<GLuint>(i));
  }
  DrawIndexed(xyz, indices, color, m_pointSize);
  return static_cast<int>(indices.size());
}

void CQV_StripeGI::DrawSelection() {
  // Without selection codes nothing is drawn here.
  if (m_selection.empty()) return;
  const float* xyz = nullptr;
  const int count = GetPointArray(xyz);
  std::vector<GLuint>& indices = IndexBuffer();
  // Two passes over the shown points: the selected ones in white first, then the unselected ones
  // in the item colour.
  for (const bool selected : {true, false}) {
    indices.clear();
    for (int i = 0; i < count; ++i) {
      if (IsPointShown(i) && IsPointSelected(i) == selected) indices.push_back(static_cast<GLuint>(i));
    }
    DrawIndexed(xyz, indices, selected ? kWhite : m_color, m_pointSize);
  }
}

void CQV_StripeGI::DrawThin() {
  const Thinning thin = MovingThinning(m_pointSize);
  const float* xyz = nullptr;
  const int count = GetPointArray(xyz);
  std::vector<GLuint>& indices = IndexBuffer();
  indices.clear();
  // Only indices 0, step, 2*step and so on are tested, so with step 4 a shown point at index 5 is
  // never drawn while moving.
  for (int i = 0; i < count; i += thin.step) {
    if (IsPointShown(i)) indices.push_back(static_cast<GLuint>(i));
  }
  DrawIndexed(xyz, indices, m_color, thin.size);
}

void CQV_StripeGI::DrawThinSelection() {
  if (m_selection.empty()) return;
  const Thinning thin = MovingThinning(m_pointSize);
  const float* xyz = nullptr;
  const int count = GetPointArray(xyz);
  std::vector<GLuint>& indices = IndexBuffer();
  indices.clear();
  // Selected points of the strided sample go to the white batch; the rest are collected to be
  // sampled again.
  std::vector<GLuint> unselected;
  for (int i = 0; i < count; i += thin.step) {
    if (!IsPointShown(i)) continue;
    (IsPointSelected(i) ? indices : unselected).push_back(static_cast<GLuint>(i));
  }
  DrawIndexed(xyz, indices, kWhite, thin.size);
  // The unselected ones are thinned once more.
  indices.clear();
  // With step 4, 100 points give 25 samples; if none of them is selected, k = 0, 4, ..., 24 keeps
  // 7.
  for (std::size_t k = 0; k < unselected.size(); k += static_cast<std::size_t>(thin.step)) indices.push_back(unselected[k]);
  DrawIndexed(xyz, indices, m_color, m_pointSize);
}

void CQV_StripeGI::DrawColored() {
  // Draws only with a bound stripe, from the list read through GetOwnPoints; otherwise the count
  // becomes 0.
  m_drawnCount = m_stripe ? EmitVertices(GetOwnPoints(), m_color) : 0;
}

void CQV_StripeGI::DrawWhite() {
  m_drawnCount = m_stripe ? EmitVertices(GetOwnPoints(), kWhite) : 0;
}
