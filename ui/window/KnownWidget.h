// Window values that cross the C interface (QV_HWND) are widgets of this
// process only when a host made them so: a host in another process, or a
// test, hands other values.
#pragma once

class QWidget;

namespace ui {

// The widget a window value names, when it is one of this process's widgets;
// otherwise null.
QWidget* KnownWidget(void* window);

}  // namespace ui
