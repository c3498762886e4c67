/*
 * Registers the scanning window's texts and its dialog template with the platform tables, and
 * draws the pictures of its buttons when they are asked for. kTexts gives each string id its
 * English, French, German and Japanese texts. kControls and kTemplate name their texts by the same
 * ids, so a text a control shows has to be a row of kTexts. Draw paints each ScanPicture on a
 * 24-pixel square, and ScanButtonIcon wraps the result in an icon. The format helpers give the
 * count and axis texts that the layout also measures to size its fields.
 */
#include "ScanResources.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "CQV_DialogScanning.h"
#include "DialogTemplate.h"
#include "StringTable.h"
#include "WindowStrings.h"

namespace {

// Texts of the template.
enum TemplateTextId : unsigned {
  // Only the first id is fixed; each later name is one above the one before it, so IDS_SW_C is
  // 150050 + 14 = 150064, and inserting a name in the middle shifts every id after it.
  IDS_SW_CAPTION = 150050,
  IDS_SW_SELECTION,
  IDS_SW_DIGITIZATION,
  IDS_SW_INDEX_NAME,
  IDS_SW_PITCH,
  IDS_SW_KEEP_ONE_POINT,
  IDS_SW_FREQUENCY,
  IDS_SW_OPTIMIZED,
  IDS_SW_MACHINE_AXES,
  IDS_SW_X,
  IDS_SW_Y,
  IDS_SW_Z,
  IDS_SW_A,
  IDS_SW_B,
  IDS_SW_C,
};

// Besides the template's own texts, this table also holds the header's IDS_SCAN_* ids: the general
// error and the two texts of the axes button. The axis letters have only an English entry, and the
// axes button has no French one.
constexpr platform::StringTranslation kTexts[] = {
    {IDS_SW_CAPTION, L"Digitalisation", L"Digitalisation", L"Digitalisierung", L"デジタイズ"},
    {IDS_SW_SELECTION, L" Selection", L" Sélection", L" Auswahl", L" 選択"},
    {IDS_SW_DIGITIZATION, L" Digitization ", L" Numérisation ", L" Digitalisierung ", L" デジタイズ "},
    {IDS_SW_INDEX_NAME, L"Index name:", L"Nom de l'index :", L"Indexname:", L"インデックス名:"},
    {IDS_SW_PITCH, L"Pitch:", L"Pas :", L"Schrittweite:", L"ピッチ:"},
    {IDS_SW_KEEP_ONE_POINT, L"Keep 1 point /", L"Garder 1 point /", L"1 Punkt behalten /", L"1 点を保持 /"},
    {IDS_SW_FREQUENCY, L"Frequency:", L"Fréquence :", L"Frequenz:", L"周波数:"},
    {IDS_SW_OPTIMIZED, L"&Optimized Frequency", L"Fréquence &optimisée", L"&Optimierte Frequenz", L"最適周波数(&O)"},
    {IDS_SW_MACHINE_AXES, L" Machine axes ", L" Axes machine ", L" Maschinenachsen ", L" 機械軸 "},
    {IDS_SW_X, L"X", nullptr, nullptr, nullptr},
    {IDS_SW_Y, L"Y", nullptr, nullptr, nullptr},
    {IDS_SW_Z, L"Z", nullptr, nullptr, nullptr},
    {IDS_SW_A, L"A", nullptr, nullptr, nullptr},
    {IDS_SW_B, L"B", nullptr, nullptr, nullptr},
    {IDS_SW_C, L"C", nullptr, nullptr, nullptr},
    {IDS_SCAN_GENERAL_ERROR, L"General error, change video settings", L"Erreur générale, modifiez les réglages vidéo",
     L"Allgemeiner Fehler, ändern Sie die Videoeinstellungen", L"一般エラーです。ビデオ設定を変更してください"},
    {IDS_SCAN_AXES_SHOW, L"Axes >>", nullptr, L"Achsen >>", L"軸 >>"},
    {IDS_SCAN_AXES_HIDE, L"Axes <<", nullptr, L"Achsen <<", L"軸 <<"},
};

using ui::ControlKind;
using ui::IDC_STATIC;
using W = CQV_DialogScanning;

// Dialog units; the window lays its controls out in pixels when it is sized.
constexpr ui::ControlTemplate kControls[] = {
    {W::IDC_VIEW, ControlKind::Placeholder, 0, 3, 5, 180, 200},
    {W::IDC_SELECTION_GROUP, ControlKind::GroupBox, IDS_SW_SELECTION, 190, 4, 90, 28},
    {W::IDC_RECTANGLE, ControlKind::CheckBox, 0, 195, 13, 18, 14, ui::kPushLike},
    {W::IDC_LASSO, ControlKind::CheckBox, 0, 215, 13, 18, 14, ui::kPushLike},
    {W::IDC_SELECT_INSIDE, ControlKind::CheckBox, 0, 235, 13, 18, 14, ui::kPushLike},
    {W::IDC_SELECT_OUTSIDE, ControlKind::CheckBox, 0, 255, 13, 18, 14, ui::kPushLike},
    {W::IDC_DIGITIZATION_GROUP, ControlKind::GroupBox, IDS_SW_DIGITIZATION, 190, 36, 90, 124},
    {W::IDC_INDEX_LABEL, ControlKind::Static, IDS_SW_INDEX_NAME, 194, 46, 60, 8},
    {W::IDC_INDEX, ControlKind::ComboBox, 0, 194, 55, 82, 60},
    {W::IDC_PITCH_LABEL, ControlKind::Static, IDS_SW_PITCH, 194, 82, 44, 8},
    {W::IDC_PITCH, ControlKind::Edit, 0, 239, 79, 37, 12},
    {W::IDC_DECIMATION_LABEL, ControlKind::Static, IDS_SW_KEEP_ONE_POINT, 194, 95, 44, 8},
    {W::IDC_DECIMATION, ControlKind::ComboBox, 0, 239, 92, 37, 80},
    {W::IDC_FREQUENCY_LABEL, ControlKind::Static, IDS_SW_FREQUENCY, 194, 108, 44, 8},
    {W::IDC_FREQUENCY, ControlKind::ComboBox, 0, 239, 105, 37, 80},
    {W::IDC_LINE_RATE, ControlKind::Edit, 0, 239, 105, 37, 12, ui::kReadOnly | ui::kDisabled},
    {W::IDC_OPTIMIZED, ControlKind::CheckBox, IDS_SW_OPTIMIZED, 197, 122, 80, 10},
    {W::IDC_STOP, ControlKind::CheckBox, 0, 195, 136, 23, 20, ui::kPushLike},
    {W::IDC_RECORD, ControlKind::CheckBox, 0, 220, 136, 23, 20, ui::kPushLike},
    {W::IDC_PAUSE, ControlKind::CheckBox, 0, 245, 136, 23, 20, ui::kPushLike},
    {W::IDC_AXES, ControlKind::PushButton, IDS_SCAN_AXES_SHOW, 239, 166, 37, 14},
    {W::IDC_STATUS, ControlKind::Edit, 0, 3, 210, 54, 12, ui::kDisabled},
    {W::IDC_STRIPES, ControlKind::Edit, 0, 60, 210, 54, 12, ui::kDisabled},
    {W::IDC_POINTS, ControlKind::Edit, 0, 117, 210, 54, 12, ui::kDisabled},
    {W::IDC_AXES_GROUP, ControlKind::GroupBox, IDS_SW_MACHINE_AXES, 290, 4, 68, 136},
    {W::kAxisLabels[0], ControlKind::Static, IDS_SW_X, 300, 21, 7, 8},
    {W::kAxisLabels[1], ControlKind::Static, IDS_SW_Y, 300, 41, 7, 8},
    {W::kAxisLabels[2], ControlKind::Static, IDS_SW_Z, 300, 61, 7, 8},
    {W::kAxisLabels[3], ControlKind::Static, IDS_SW_A, 300, 81, 7, 8},
    {W::kAxisLabels[4], ControlKind::Static, IDS_SW_B, 300, 101, 7, 8},
    {W::kAxisLabels[5], ControlKind::Static, IDS_SW_C, 300, 121, 7, 8},
    {W::kAxisFields[0], ControlKind::Edit, 0, 309, 18, 45, 12, ui::kDisabled},
    {W::kAxisFields[1], ControlKind::Edit, 0, 309, 38, 45, 12, ui::kDisabled},
    {W::kAxisFields[2], ControlKind::Edit, 0, 309, 58, 45, 12, ui::kDisabled},
    {W::kAxisFields[3], ControlKind::Edit, 0, 309, 78, 45, 12, ui::kDisabled},
    {W::kAxisFields[4], ControlKind::Edit, 0, 309, 98, 45, 12, ui::kDisabled},
    {W::kAxisFields[5], ControlKind::Edit, 0, 309, 118, 45, 12, ui::kDisabled},
};

// The window is 362 by 226 dialog units, which is wide enough for the axes group ending at x = 290
// + 68 = 358. It is marked topmost.
constexpr ui::DialogTemplate kTemplate = {W::kTemplateId, IDS_SW_CAPTION, 362, 226, kControls, ui::kDialogTopmost};

// Every picture is drawn inside this square, so the coordinates in Draw assume 24 pixels and need
// changing with it.
constexpr int kIconSize = 24;

// Draws one picture on a transparent square.
QPixmap Draw(ScanPicture picture) {
  QPixmap pixmap(kIconSize, kIconSize);
  // A transparent fill leaves only the drawn shape visible on the button's face.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The common frame leaves a 4-pixel margin, which gives a 16 by 16 box from (4,4) to (20,20).
  const QRectF box(4, 4, kIconSize - 8, kIconSize - 8);
  switch (picture) {
    // Stop is a solid black square that fills the whole box.
    case ScanPicture::Stop: p.fillRect(box, Qt::black); break;
    case ScanPicture::Record:
      // Record is a red disc with no outline, filling the same box.
      p.setBrush(Qt::red);
      p.setPen(Qt::NoPen);
      p.drawEllipse(box);
      break;
    case ScanPicture::Pause:
      // The two bars are 5 pixels wide and sit at x = 5 and x = 24 − 10 = 14. That leaves a
      // 4-pixel gap between them, from x = 10 to 14, and each bar is 16 pixels high.
      p.fillRect(QRectF(5, 4, 5, kIconSize - 8), Qt::black);
      p.fillRect(QRectF(kIconSize - 10, 4, 5, kIconSize - 8), Qt::black);
      break;
    case ScanPicture::Rectangle:
      // The dashed outline marks a rectangular selection, as opposed to the solid shapes of the
      // transport buttons.
      p.setPen(QPen(Qt::black, 1, Qt::DashLine));
      p.drawRect(box);
      break;
    case ScanPicture::Lasso: {
      QPainterPath path;
      // The path starts at (5,12), arcs over the top to (19,11), then curls back inward to end at
      // (12,14). It is not closed, so it reads as a loose loop.
      path.moveTo(5, 12);
      path.cubicTo(4, 2, 20, 2, 19, 11);
      path.cubicTo(18, 18, 8, 20, 12, 14);
      p.setPen(QPen(Qt::black, 1, Qt::DashLine));
      p.drawPath(path);
      break;
    }
    // Both selection-side pictures share a dashed 10-pixel square from (7,7) to (17,17). Only the
    // position of the blue dots tells them apart.
    case ScanPicture::Inside:
    case ScanPicture::Outside:
      p.setPen(QPen(Qt::black, 1, Qt::DashLine));
      p.drawRect(QRectF(7, 7, 10, 10));
      // A 3-pixel pen makes each drawn point a visible dot.
      p.setPen(QPen(Qt::blue, 3));
      if (picture == ScanPicture::Inside) {
        // Inside puts one dot at the centre of the square.
        p.drawPoint(QPointF(12, 12));
      } else {
        // Outside puts two dots at opposite corners of the icon, both beyond the square.
        p.drawPoint(QPointF(3, 3));
        p.drawPoint(QPointF(21, 21));
      }
      break;
  }
  return pixmap;
}

}  // namespace

// The layout measures StripesText(INT_MAX) and PointsText(INT_MAX) to size the count fields.
// Changing these formats therefore changes the fields' widths.
std::wstring StripesText(int count) { return platform::FormatMessage(L"%d stripes", count); }

std::wstring PointsText(int count) { return platform::FormatMessage(L"%d points", count); }

// The layout measures this text for -99999.999999 to widen the axis panel, so a different format
// changes the panel's width.
std::wstring AxisValueText(double value) { return platform::FormatMessage(L"%4.6f", value); }

// Each call draws a new pixmap; nothing is cached here.
QIcon ScanButtonIcon(ScanPicture picture) { return QIcon(Draw(picture)); }

// Registers the texts before the template whose controls refer to them by id.
void RegisterScanResources() {
  ui::RegisterWindowStrings();
  platform::RegisterTranslations(kTexts);
  ui::RegisterDialogTemplate(kTemplate);
}
