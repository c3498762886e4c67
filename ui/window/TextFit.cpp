#include "TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace ui {

namespace {

// Room left to right of a text in a push button or a group box's title, in
// average characters.
constexpr int kTextMargin = 2;

// The text as drawn: one '&' of "&&", none of a mnemonic.
QString ShownText(QString text) {
  text.replace(QStringLiteral("&&"), QString(QChar(0x1)));
  text.remove(QLatin1Char('&'));
  text.replace(QChar(0x1), QLatin1Char('&'));
  return text;
}

// The width of a text on one line as a label lays it out: its advances and
// the overhang of its last glyph, rounded up (a little more than its
// advance, which is rounded).
int LaidOutWidth(const QFontMetrics& metrics, const QString& text) {
  constexpr int kUnbounded = 1 << 20;
  return metrics.boundingRect(QRect(0, 0, kUnbounded, kUnbounded), Qt::AlignLeft | Qt::AlignTop, text).width();
}

// The width a label needs for its text: a label that wraps, the narrowest
// in which its lines fit its height (its own height-for-width); else the
// text on one line.
int LabelWidth(const QLabel& label, const QFontMetrics& metrics) {
  const int frame = label.width() - label.contentsRect().width();
  const int oneLine = LaidOutWidth(metrics, ShownText(label.text())) + frame;
  if (!label.wordWrap()) return oneLine;
  // A word longer than the label does not wrap: it is cut.
  int longestWord = 0;
  for (const QString& word : ShownText(label.text()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
    longestWord = std::max(longestWord, LaidOutWidth(metrics, word) + frame);
  const int height = label.height();
  if (label.heightForWidth(label.width()) <= height) return std::max(label.width(), longestWord);
  int tooNarrow = label.width();
  int wide = std::max(oneLine + metrics.averageCharWidth(), tooNarrow + 1);
  if (label.heightForWidth(wide) > height) return wide;  // taller than its room even on one line
  while (tooNarrow + 1 < wide) {
    const int middle = (tooNarrow + wide) / 2;
    (label.heightForWidth(middle) <= height ? wide : tooNarrow) = middle;
  }
  return std::max(wide, longestWord);
}

// The width a control's text needs, or 0 for a control without text.
int NeededWidth(const QWidget& control) {
  const QFontMetrics metrics(control.font());
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText) return 0;
    return LabelWidth(*label, metrics);
  }
  const int margin = kTextMargin * metrics.averageCharWidth();
  if (const auto* group = qobject_cast<const QGroupBox*>(&control))
    return group->title().isEmpty() ? 0 : metrics.horizontalAdvance(ShownText(group->title())) + margin;
  const auto* button = qobject_cast<const QAbstractButton*>(&control);
  if (button == nullptr || button->text().isEmpty()) return 0;
  const int text = metrics.horizontalAdvance(ShownText(button->text()));
  const QStyle* style = control.style();
  if (qobject_cast<const QCheckBox*>(button) != nullptr)
    return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
           style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button) + text;
  if (qobject_cast<const QRadioButton*>(button) != nullptr)
    return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
           style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button) + text;
  const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + metrics.averageCharWidth();
  return text + icon + margin;
}

}  // namespace

int EditWidthFor(const QLineEdit& edit, const QString& text) {
  // As QLineEdit sizes itself: 2 pixels each side of the text inside the
  // text margins, and the frame the style draws around that.
  constexpr int kInnerMargin = 2;
  const QFontMetrics metrics(edit.font());
  const QMargins margins = edit.textMargins();
  const int cursor = 1 + std::max(0, -metrics.minRightBearing());
  const int contents =
      metrics.horizontalAdvance(text) + cursor + 2 * kInnerMargin + margins.left() + margins.right();
  QStyleOptionFrame option;
  option.initFrom(&edit);
  option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  return edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(contents, metrics.height()), &edit).width();
}

double TextWidthRatio(const QWidget& control) {
  const int needed = NeededWidth(control);
  if (needed == 0) return 1.0;
  if (control.width() <= 0) return 1.0;
  // A pixel more, so that widths rounded down to pixels still hold it.
  return needed <= control.width() ? 1.0 : static_cast<double>(needed + 1) / control.width();
}

double WindowTextWidthRatio(const QWidget& window) {
  double ratio = 1.0;
  for (const QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    ratio = std::max(ratio, TextWidthRatio(*control));
  return ratio;
}

}  // namespace ui
