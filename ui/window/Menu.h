// Menus as tables, the form of the kit's menu resources: each entry has a
// command id and a text id, or a sub-menu; an entry with neither is a
// separator. Texts are string ids, so one table serves the four languages;
// "&" marks the mnemonic and "\t" starts the shortcut text.
#pragma once

#include <QPoint>

#include <memory>
#include <span>

class QAction;
class QMenu;
class QWidget;

namespace ui {

struct MenuItem {
  unsigned id;                         // command id, 0 for a sub-menu or a separator
  unsigned textId;                     // string id of the text, 0 for a separator
  std::span<const MenuItem> popup{};   // the entries of a sub-menu
};

// The menu of the entries, owned by `parent` (may be null) as well as by the
// caller; each command's action carries its id.
std::unique_ptr<QMenu> BuildMenu(std::span<const MenuItem> items, QWidget* parent);

// The action of a command id in the menu or its sub-menus, or null.
QAction* FindMenuCommand(const QMenu& menu, unsigned id);
// The command id of an action of a menu built here, 0 for none.
unsigned MenuCommandOf(const QAction* action);

// Shows the menu at a screen point until the user chooses or dismisses it,
// then deletes it; answers the chosen command id, 0 when none was chosen.
// Its loop lets other code run: the menu's parent may go meanwhile and take
// the menu with it (0 then); the caller checks that it is still there
// before it acts.
unsigned TrackPopupMenu(std::unique_ptr<QMenu> menu, QPoint screenPoint);

}  // namespace ui
