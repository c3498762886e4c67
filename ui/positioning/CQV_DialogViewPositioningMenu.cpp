// CQV_DialogViewPositioning: context menu 149 and its commands.
#include "CQV_DialogViewPositioning.h"

#include "ConfigSettings.h"
#include "Menu.h"
#include "StringTable.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

// Text ids of menu 149: the menu id times 100 plus a number.
enum : unsigned {
  // The enumerators are consecutive, running from 14900 for Fit All to 14912 for Back: menu 149
  // times 100 plus 0 to 12, in the order listed.
  IDS_MENU_FIT_ALL = 14900,
  IDS_MENU_DELETE,
  IDS_MENU_SELECTION,
  IDS_MENU_LASSO,
  IDS_MENU_RECTANGLE,
  IDS_MENU_VIEW,
  IDS_MENU_3D,
  IDS_MENU_TOP,
  IDS_MENU_BOTTOM,
  IDS_MENU_LEFT,
  IDS_MENU_RIGHT,
  IDS_MENU_FRONT,
  IDS_MENU_BACK,
};

// These are registered again by OnContextMenu before each menu is built; each row gives one text
// id its texts in four languages.
constexpr platform::StringTranslation kTexts[] = {
    {IDS_MENU_FIT_ALL, L"&Fit All\tF4", L"&Tout voir\tF4", L"&Alles einpassen\tF4", L"全体表示(&F)\tF4"},
    {IDS_MENU_DELETE, L"&Delete\tDel", L"&Supprimer\tSuppr", L"&Löschen\tEntf", L"削除(&D)\tDel"},
    {IDS_MENU_SELECTION, L"Selection", L"Sélection", L"Auswahl", L"選択"},
    {IDS_MENU_LASSO, L"Lasso", nullptr, nullptr, L"投げ縄"},
    {IDS_MENU_RECTANGLE, L"Rectangle", nullptr, L"Rechteck", L"矩形"},
    {IDS_MENU_VIEW, L"View", L"Vue", L"Ansicht", L"表示"},
    {IDS_MENU_3D, L"3D", nullptr, nullptr, nullptr},
    {IDS_MENU_TOP, L"Top", L"Dessus", L"Oben", L"上面"},
    {IDS_MENU_BOTTOM, L"Bottom", L"Dessous", L"Unten", L"下面"},
    {IDS_MENU_LEFT, L"Left", L"Gauche", L"Links", L"左側面"},
    {IDS_MENU_RIGHT, L"Right", L"Droite", L"Rechts", L"右側面"},
    {IDS_MENU_FRONT, L"Front", L"Face", L"Vorne", L"正面"},
    {IDS_MENU_BACK, L"Back", L"Arrière", L"Hinten", L"背面"},
};

using Self = CQV_DialogViewPositioning;

// The submenus are reached through the third field of the Selection and View entries of kMenu149.
constexpr ui::MenuItem kSelectionMenu[] = {
    {Self::ID_SELECT_LASSO, IDS_MENU_LASSO},
    {Self::ID_SELECT_RECTANGLE, IDS_MENU_RECTANGLE},
};

constexpr ui::MenuItem kViewMenu[] = {
    {Self::ID_VIEW_3D, IDS_MENU_3D},         {Self::ID_VIEW_TOP, IDS_MENU_TOP},
    {Self::ID_VIEW_BOTTOM, IDS_MENU_BOTTOM}, {Self::ID_VIEW_LEFT, IDS_MENU_LEFT},
    {Self::ID_VIEW_RIGHT, IDS_MENU_RIGHT},   {Self::ID_VIEW_FRONT, IDS_MENU_FRONT},
    {Self::ID_VIEW_BACK, IDS_MENU_BACK},
};

// The entries of the popup "_POPUP_" of menu 149; Delete sits at position 1.
constexpr ui::MenuItem kMenu149[] = {
    {Self::ID_FIT_ALL, IDS_MENU_FIT_ALL},
    {Self::ID_DELETE, IDS_MENU_DELETE},
    {0, 0},
    {0, IDS_MENU_SELECTION, kSelectionMenu},
    {0, IDS_MENU_VIEW, kViewMenu},
};

// A standard view of the engine and the trackball drag that matches it
// (from (x1, y1) to (x2, y2)).
struct StandardView {
  unsigned command;
  int view;
  double x1, y1, x2, y2;
};

// Top uses a zero drag; every other view uses a unit drag along one axis, for example Left from
// (0, 0) to (-1, 0) and Bottom from (0, 1) to (0, -1).
constexpr StandardView kStandardViews[] = {
    {Self::ID_VIEW_TOP, CQV_GL::viewTop, 0, 0, 0, 0},      {Self::ID_VIEW_BOTTOM, CQV_GL::viewBottom, 0, 1, 0, -1},
    {Self::ID_VIEW_LEFT, CQV_GL::viewLeft, 0, 0, -1, 0},   {Self::ID_VIEW_RIGHT, CQV_GL::viewRight, 0, 0, 1, 0},
    {Self::ID_VIEW_FRONT, CQV_GL::viewFront, 0, -1, 0, 0}, {Self::ID_VIEW_BACK, CQV_GL::viewBack, 0, 1, 0, 0},
};

// Makes the found action checkable so that setChecked shows a mark; a command missing from the
// menu leaves the menu unchanged.
void MarkCheck(QMenu& menu, unsigned command, bool checked) {
  if (QAction* action = ui::FindMenuCommand(menu, command)) {
    action->setCheckable(true);
    action->setChecked(checked);
  }
}

}  // namespace

void CQV_DialogViewPositioning::OnContextMenu(QPoint screenPoint) {
  // After a right-button drag (and for the first request) no menu.
  if (!m_bMenuAllowed) {
    // This request is swallowed but re-enables the menu, so only the next request shows one.
    m_bMenuAllowed = 1;
    return;
  }
  // The point is in screen coordinates, so the fallback is mapped from the view's own (5, 5).
  if (screenPoint == QPoint(-1, -1)) screenPoint = mapToGlobal(QPoint(5, 5));
  platform::RegisterTranslations(kTexts);
  std::unique_ptr<QMenu> menu = ui::BuildMenu(kMenu149, window());
  menu->setObjectName(QStringLiteral("_POPUP_"));
  {
    const std::lock_guard lock(m_lock);
    // Checked under the lock because the lists may change. Only list 0 counts, so selected items
    // in list 1 leave Delete disabled.
    const bool anySelected =
        std::any_of(m_lists[0].begin(), m_lists[0].end(), [](const auto& item) { return item->IsSelected(); });
    if (!anySelected) ui::FindMenuCommand(*menu, ID_DELETE)->setEnabled(false);
  }
  // A SelectMode other than 0 or 3 leaves both selection entries unchecked.
  const std::uint32_t mode = GetConfigSettings()->SelectMode;
  MarkCheck(*menu, ID_SELECT_LASSO, mode == kSelectLasso);
  MarkCheck(*menu, ID_SELECT_RECTANGLE, mode == kSelectRectangle);
  // The menu's loop lets the host run: it may destroy the window (and this
  // view and the menu with it).
  const QPointer<CQV_DialogViewPositioning> alive = this;
  // The menu is handed over with the call; a result of 0 means nothing was chosen, and no command
  // runs once the QPointer has gone null.
  const unsigned command = ui::TrackPopupMenu(std::move(menu), screenPoint);
  if (command != 0 && alive) OnMenuCommand(command);
}

void CQV_DialogViewPositioning::OnMenuCommand(unsigned command) {
  // The first four commands need no GL engine; the view commands below do nothing without one.
  switch (command) {
    case ID_FIT_ALL: FitAll(); return;
    case ID_DELETE: DeleteSelection(); return;
    case ID_SELECT_LASSO: GetConfigSettings()->SelectMode = kSelectLasso; return;
    case ID_SELECT_RECTANGLE: GetConfigSettings()->SelectMode = kSelectRectangle; return;
    default: break;
  }
  if (m_pGL == nullptr) return;
  if (command == ID_VIEW_3D) {
    m_pGL->SetStandardView(CQV_GL::view3D);
    // 3D resets the trackball orientation instead of applying a drag as the other standard views
    // do.
    ResetTrackBallOrientation();
  } else {
    const auto* view = std::find_if(std::begin(kStandardViews), std::end(kStandardViews),
                                    [command](const StandardView& v) { return v.command == command; });
    // A command outside the table ends here without a repaint.
    if (view == std::end(kStandardViews)) return;
    m_pGL->SetStandardView(view->view);
    if (m_pTrackBall != nullptr) m_pTrackBall->SetFromDrag(view->x1, view->y1, view->x2, view->y2);
  }
  m_pGL->Repaint();
}
