// The resources of the scanning window: its texts by string id in English,
// French, German and Japanese, its template (15005) and the pictures of its
// buttons.
#pragma once

#include <QIcon>

#include <string>

enum ScanStringId : unsigned {
  IDS_SCAN_GENERAL_ERROR = 713,  // "General error, change video settings"
  IDS_SCAN_AXES_SHOW = 32901,    // "Axes >>"
  IDS_SCAN_AXES_HIDE = 32902,    // "Axes <<"
};

// The counts below the view, "%d stripes" and "%d points" in every language.
std::wstring StripesText(int count);
std::wstring PointsText(int count);
// An axis value as its field shows it ("%4.6f").
std::wstring AxisValueText(double value);

// The pictures of the buttons: Stop, Record, Pause and the four selection
// tools (rectangle, lasso, select inside, select outside).
enum class ScanPicture { Stop, Record, Pause, Rectangle, Lasso, Inside, Outside };
QIcon ScanButtonIcon(ScanPicture picture);

// Registers the texts and the template once; later calls do nothing.
void RegisterScanResources();
