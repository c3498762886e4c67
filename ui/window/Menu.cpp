/*
 * Builds QMenus from MenuItem tables and tags each command action with its id in a dynamic
 * property. Lookups find actions and ids again through that property. TrackPopupMenu runs one menu
 * modally.
 */
#include "Menu.h"

#include "MessagePump.h"
#include "WindowStrings.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace ui {

namespace {

// Property of the actions that carries their command id.
constexpr char kCommandProperty[] = "xeltoCommand";

// A non-empty popup wins over textId, and textId 0 without a popup makes a separator whatever the
// id.
void AddItems(QMenu& menu, std::span<const MenuItem> items) {
  for (const MenuItem& item : items) {
    if (!item.popup.empty()) {
      QMenu* popup = menu.addMenu(WindowText(item.textId));
      AddItems(*popup, item.popup);
    } else if (item.textId == 0) {
      menu.addSeparator();
    } else {
      QAction* action = menu.addAction(WindowText(item.textId));
      action->setProperty(kCommandProperty, item.id);
    }
  }
}

}  // namespace

std::unique_ptr<QMenu> BuildMenu(std::span<const MenuItem> items, QWidget* parent) {
  RegisterWindowStrings();
  auto menu = std::make_unique<QMenu>(parent);
  AddItems(*menu, items);
  return menu;
}

QAction* FindMenuCommand(const QMenu& menu, unsigned id) {
  for (QAction* action : menu.actions()) {
    if (QMenu* popup = action->menu()) {
      if (QAction* found = FindMenuCommand(*popup, id)) return found;
    } else if (MenuCommandOf(action) == id) {
      return action;
    }
  }
  return nullptr;
}

unsigned MenuCommandOf(const QAction* action) {
  // Separators, sub-menu entries and other actions lack the property, and an invalid QVariant
  // converts to 0.
  return action != nullptr ? action->property(kCommandProperty).toUInt() : 0;
}

unsigned TrackPopupMenu(std::unique_ptr<QMenu> menu, QPoint screenPoint) {
  // A QPointer, because the parent's destruction during exec deletes the menu and nulls this
  // pointer.
  const QPointer<QMenu> running = menu.release();
  // Once the menu's loop runs, the pump observers hear of it from inside.
  QTimer::singleShot(0, running.data(), [] { platform::TellPumpObservers(); });
  const unsigned command = MenuCommandOf(running->exec(screenPoint));
  // Deleting through a nulled pointer does nothing once the parent has taken the menu.
  delete running.data();
  return command;
}

}  // namespace ui
