// Dialog templates: a dialog's caption, size and controls as a table (control
// id, kind, text id, geometry in dialog units, style), the form the windows of
// the kit are described in. Texts are string ids of the deliverable's string
// table (StringTable.h), so that one template serves the four languages.
//
// Each deliverable keeps its own registry of templates by template id; a
// dialog is created from the template its id names.
#pragma once

#include <QRect>

#include <cstdint>
#include <span>
#include <vector>

class QFont;

namespace ui {

// Id of the controls that nothing addresses (labels, group boxes).
constexpr int IDC_STATIC = -1;

enum class ControlKind {
  Static,       // a text label (QLabel)
  GroupBox,     // a titled frame; the controls inside it are its siblings
  Frame,        // an etched frame without text
  Picture,      // a bitmap (QLabel)
  Edit,         // one line of text (QLineEdit), or several with Multiline
  PushButton,   // a button; with Default, the dialog's default button
  CheckBox,
  RadioButton,  // one of a group; a group starts at a radio with Group
  ListBox,      // a list of texts (QListWidget)
  ComboBox,     // a drop-down list (QComboBox)
  ProgressBar,
  ScrollBar,
  Slider,       // a track bar (QSlider); a vertical one has its position 0 at the top
  Placeholder,  // an empty area that a view takes over (QFrame)
};

// A control's command: the control id and a notification code, as posted
// with WM_COMMAND (wParam = id | code << 16).
constexpr std::uint32_t WM_COMMAND = 0x0111;
enum NotifyCode : unsigned {
  kClicked = 0,          // a button was clicked
  kSelectionChange = 1,  // the user changed a list's selection
  kDoubleClick = 2,      // the user double-clicked a list entry
  kEditChange = 0x300,   // an edit's text changed (an editable combo box's: typed by the user)
  kPositionChange = 0xF00,  // the user moved a slider or scroll bar (WM_HSCROLL, WM_VSCROLL)
};

// Control styles; combine with |.
enum ControlStyle : std::uint32_t {
  kNoStyle = 0,
  kHidden = 1u << 0,      // created hidden
  kDisabled = 1u << 1,    // created disabled
  kDefault = 1u << 2,     // push button: the default button
  kDigitsOnly = 1u << 3,  // edit: accepts digits only
  kReadOnly = 1u << 4,    // edit: read-only
  kMultiline = 1u << 5,   // edit: several lines
  kSorted = 1u << 6,      // list and combo box: sorted
  kNotify = 1u << 7,      // list box: reports selection changes and double clicks
  kGroup = 1u << 8,       // radio button: starts a new group
  kAlignRight = 1u << 9,  // static: text on the right
  kCenter = 1u << 10,     // static: centred text
  kVertical = 1u << 11,   // scroll bar, slider and progress bar: vertical
  kEditable = 1u << 12,   // combo box: the user may type a text
  kPushLike = 1u << 13,   // check box: drawn as a push button that stays in when checked
};

struct ControlTemplate {
  int id;                // control id, IDC_STATIC when nothing addresses it
  ControlKind kind;
  unsigned textId;       // string id of the text, 0 for none
  int x, y, cx, cy;      // geometry in dialog units
  std::uint32_t style = kNoStyle;
};

// Dialog styles.
enum DialogStyle : std::uint32_t {
  kDialogNoStyle = 0,
  kDialogVisible = 1u << 0,  // a modeless dialog shows itself when created
  kDialogTopmost = 1u << 1,  // stays above the other windows
};

struct DialogTemplate {
  unsigned id;              // template id
  unsigned captionId;       // string id of the caption
  int cx, cy;               // client size in dialog units
  std::span<const ControlTemplate> controls;
  std::uint32_t style = kDialogNoStyle;
};

// Adds a template (static storage) to this deliverable's registry; a template
// registered again under the same id replaces the earlier one.
void RegisterDialogTemplate(const DialogTemplate& dialogTemplate);
// The registered template of an id, or null.
const DialogTemplate* FindDialogTemplate(unsigned id);
// Every registered template, by increasing id.
std::vector<const DialogTemplate*> RegisteredDialogTemplates();

// Dialog units of a font: a horizontal unit is a quarter of the font's
// average character width, a vertical unit an eighth of its height. A
// window whose texts need more room widens its horizontal units.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  int X(int units) const;
  int Y(int units) const;
  QRect Rect(int x, int y, int cx, int cy) const;
  // Horizontal units `factor` times as wide (at least 1).
  void Widen(double factor);

 private:
  int m_baseX;
  int m_baseY;
  double m_widthFactor = 1.0;
};

}  // namespace ui
