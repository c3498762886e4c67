/*
 * Keeps a process-wide map from template id to template, and turns dialog units into pixels for a
 * font. Registration stores only the template's address, so a template must outlive every lookup
 * of it. DialogUnits measures its base sizes once, in the constructor; X, Y and Rect scale them on
 * each call, and Widen scales the horizontal base.
 */
#include "DialogTemplate.h"

#include <QFontMetrics>

#include <algorithm>

#include <map>
#include <vector>

namespace ui {

namespace {

// A function-local static is built on its first call, so templates can register from static
// initialisers in any file.
std::map<unsigned, const DialogTemplate*>& Registry() {
  static std::map<unsigned, const DialogTemplate*> registry;
  return registry;
}

}  // namespace

void RegisterDialogTemplate(const DialogTemplate& dialogTemplate) { Registry()[dialogTemplate.id] = &dialogTemplate; }

const DialogTemplate* FindDialogTemplate(unsigned id) {
  const auto found = Registry().find(id);
  return found == Registry().end() ? nullptr : found->second;
}

std::vector<const DialogTemplate*> RegisteredDialogTemplates() {
  std::vector<const DialogTemplate*> templates;
  for (const auto& [id, dialogTemplate] : Registry()) templates.push_back(dialogTemplate);
  return templates;
}

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  // The average width over the 52 letters, rounded.
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // letters/26 is twice the average width, and the +1 rounds the halving: 364 px gives 14, then
  // (14+1)/2 = 7. The clamp to 1 keeps units from collapsing to zero pixels.
  m_baseX = std::max(1, (letters / 26 + 1) / 2);
  m_baseY = std::max(1, metrics.height());
}

int DialogUnits::X(int units) const {
  // Truncates toward zero: base 7 and factor 1 make 10 units 17 px.
  return static_cast<int>(units * m_baseX * m_widthFactor / 4.0);
}

// A factor below 1 is ignored, and factors compound: 1.2 then 1.05 gives 1.26.
void DialogUnits::Widen(double factor) { m_widthFactor *= std::max(1.0, factor); }

// Multiplies before dividing to keep precision: 12 units at height 16 give 24 px.
int DialogUnits::Y(int units) const { return units * m_baseY / 8; }

QRect DialogUnits::Rect(int x, int y, int cx, int cy) const {
  const int left = X(x);
  const int top = Y(y);
  // Width and height are far edge minus near edge, so controls that share an edge in units also
  // meet in pixels despite truncation.
  return QRect(left, top, X(x + cx) - left, Y(y + cy) - top);
}

}  // namespace ui
