/*
 * Default graphic item of a view. It holds a colour as three floats from 0 to 1, hidden and
 * selected flags, a name, a point size, an identifier and a cached bounding box, and its drawing
 * and selection methods do nothing. Serialize writes version 2 and reads versions 1 and 2. The
 * screen tests map the cached box through a CQV_SelectionArea.
 */
#include "CQV_GI.h"

#include <cmath>

#include "CQV_SelectionArea.h"
#include "ScreenRect.h"

CQV_GI::CQV_GI(void* reference) : m_color{192.0f / 255.0f, 192.0f / 255.0f, 192.0f / 255.0f}, m_reference(reference) {}

CQV_GI::~CQV_GI() = default;

void CQV_GI::Serialize(platform::Archive& archive) {
  if (archive.IsStoring()) {
    // Layout of version 2: version word, three colour floats, hidden flag, name, point size,
    // identifier. Loading reads them back in the same order.
    archive << std::uint16_t{2} << m_color[0] << m_color[1] << m_color[2] << m_hidden;
    archive.WriteString(m_name);
    archive << m_pointSize << m_identifier;
    return;
  }
  std::uint16_t version = 0;
  archive >> version;
  // The selection is cleared on every load, even when the version is then rejected.
  m_selected = 0;
  // Any other version stops after the version word and leaves every other field as it was.
  if (version != 1 && version != 2) return;
  float color[3];
  std::int32_t hidden = 0;
  float pointSize = 0.0f;
  // Preset to the current identifier, so a version 1 archive, which has none, keeps it.
  std::int32_t identifier = m_identifier;
  archive >> color[0] >> color[1] >> color[2] >> hidden;
  std::wstring name = archive.ReadString();
  archive >> pointSize;
  if (version == 2) archive >> identifier;
  // The fields are assigned only after every value has been read.
  for (int i = 0; i < 3; ++i) m_color[i] = color[i];
  m_hidden = hidden;
  m_name = std::move(name);
  m_pointSize = pointSize;
  m_identifier = identifier;
}

void CQV_GI::SetName(const std::wstring& name) { m_name = name; }
std::wstring& CQV_GI::GetNameRef() { return m_name; }
void* CQV_GI::GetReference() const { return m_reference; }
void CQV_GI::SetSelected(bool selected) { m_selected = selected ? 1 : 0; }
bool CQV_GI::DeleteSelected() { return true; }
void CQV_GI::Draw() {}
void CQV_GI::DrawSelection() {}
// Ignores its argument and returns the cached box, which is null after InvalidateBoundingBox.
const CQV_BoundingBox* CQV_GI::GetBoundingBox(bool) { return m_box.get(); }
float& CQV_GI::GetPointSizeRef() { return m_pointSize; }
bool CQV_GI::IsHidden() { return m_hidden != 0; }
bool CQV_GI::IsHiddenAndSelected() { return m_hidden != 0 && m_selected != 0; }

void CQV_GI::SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  m_color[0] = red / 255.0f;
  m_color[1] = green / 255.0f;
  m_color[2] = blue / 255.0f;
}

std::uint32_t CQV_GI::GetColorRef() const {
  // The cast truncates, and the mask keeps one byte per channel; SetColor(255, 0, 0) gives 1.0 for
  // red and so 0x000000FF, in 0x00BBGGRR order.
  const auto byte = [](float component) { return static_cast<std::uint32_t>(component * 255.0f) & 0xFFu; };
  return byte(m_color[0]) | (byte(m_color[1]) << 8) | (byte(m_color[2]) << 16);
}

void CQV_GI::SetHidden(bool hidden) { m_hidden = hidden ? 1 : 0; }
void CQV_GI::ShowAll() { m_hidden = 0; }
void CQV_GI::InvalidateBoundingBox() { m_box.reset(); }
int& CQV_GI::GetDrawnCountRef() { return m_drawnCount; }
std::wstring CQV_GI::GetText() const { return {}; }
bool CQV_GI::IsSelected() const { return m_selected != 0; }

bool CQV_GI::BoxOnWindow(const CQV_SelectionArea& area, ScreenRect& box) {
  const CQV_BoundingBox* bounds = GetBoundingBox(false);
  if (!bounds) return false;
  box = area.GetBoxScreenRect(*bounds);
  return true;
}

bool CQV_GI::IsOnScreen(const CQV_SelectionArea& area) {
  ScreenRect box;
  // An item without a bounding box counts as on screen.
  if (!BoxOnWindow(area, box)) return true;
  const QSize client = area.GetClientSize();
  return box.Touches(ScreenRect{0, 0, client.width(), client.height()});
}

bool CQV_GI::IsInsideRect(const CQV_SelectionArea& area) {
  ScreenRect box;
  // Without a bounding box this is false; with one, the mapped box must lie strictly inside the
  // selection rectangle.
  return BoxOnWindow(area, box) && box.IsStrictlyInside(area.GetRect());
}

bool CQV_GI::SelectInRegion(CQV_SelectionArea&) { return false; }
bool CQV_GI::SelectAtPoint(CQV_SelectionArea&) { return false; }
bool CQV_GI::HasStripe() const { return false; }
