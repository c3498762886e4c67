/*
 * Treats a raw window value as a widget only when it equals the address of one of the
 * application's live widgets.
 */
#include "KnownWidget.h"

#include <QApplication>
#include <QWidget>

namespace ui {

QWidget* KnownWidget(void* window) {
  if (window == nullptr) return nullptr;
  for (QWidget* widget : QApplication::allWidgets())
    if (widget == window) return widget;
  return nullptr;
}

}  // namespace ui
