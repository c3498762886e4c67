// Whether the texts of a window's controls show whole: how much wider a
// control would have to be for its text, measured with its own font.
// Windows built from templates are widened by the largest of these ratios,
// so that a translation longer than the template's room still shows whole.
#pragma once

class QLineEdit;
class QString;
class QWidget;

namespace ui {

// The width a one-line edit needs to show the text whole in its font: the
// text, the cursor, the margins and the frame.
int EditWidthFor(const QLineEdit& edit, const QString& text);

// The width a control's text needs over the control's width: the text
// beside a check box's or radio button's indicator, inside a push button's
// margins, a group box's title inside its frame, a label's text on one line
// or, for a label that wraps, in the lines its height holds.
// 1 for a control whose text fits or that shows none.
double TextWidthRatio(const QWidget& control);
// The largest ratio among the child controls of a window, shown or not.
double WindowTextWidthRatio(const QWidget& window);

}  // namespace ui
