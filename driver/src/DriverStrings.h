// The driver's message texts in its own string table, in English, French,
// German and Japanese under the same ids; the language setting picks one of
// them (LanguageIdFromSetting, CoreStrings.h).
#pragma once

// "Error! The scanner is not properly connected to the controller. ..."
constexpr unsigned IDS_NO_SCANNER_HEAD = 3;
// "Error! A newer version of the E.C.U. firmware (at least %04d) than the one
// you have (%04d) is needed."
constexpr unsigned IDS_FIRMWARE_TOO_OLD = 5;
// The video-settings window: "Error! You must switch on the sensor to use
// it.", the delete question and its caption, no laser line, the laser-width
// format.
constexpr unsigned IDS_SENSOR_SWITCHED_OFF = 6;
constexpr unsigned IDS_DELETE_SETTING = 505;
constexpr unsigned IDS_DELETE_SETTING_CAPTION = 506;
constexpr unsigned IDS_NO_LASER_TRACE = 507;
constexpr unsigned IDS_LASER_WIDTH_FORMAT = 1001;
// A setting name too long to be listed whole: "%s\nThe name of a video
// setting may hold at most %d bytes."
constexpr unsigned IDS_SETTING_NAME_TOO_LONG = 508;
// A setting name the file cannot hold as a section name: "%s\nThe name of a
// video setting may not hold the character ]."
constexpr unsigned IDS_SETTING_NAME_UNUSABLE = 509;
// The factory tools' serial number, which names a folder and files: "%s
// cannot be a serial number: a serial number holds 1 to %d letters, digits,
// - or _."
constexpr unsigned IDS_SERIAL_NUMBER_REFUSED = 511;
// The properties window: "Available", "Not available", "%s is not a valid
// number" and the recalibration warning.
constexpr unsigned IDS_AVAILABLE = 11;
constexpr unsigned IDS_NOT_AVAILABLE = 12;
constexpr unsigned IDS_NOT_A_NUMBER = 14;
constexpr unsigned IDS_RECALIBRATION_WARNING = 15;
// "E.C.U Message": the caption of the driver's message boxes.
constexpr unsigned IDS_MESSAGE_CAPTION = 510;
// "Can not connect the ECU.\nCheck the connection and press Retry."
constexpr unsigned IDS_CANNOT_CONNECT_ECU = 720;
// "More than one E.C.U release  found in directory :\n%s\n"
constexpr unsigned IDS_SEVERAL_ECU_RELEASES = 732;
// "No response from the E.C.U\nThe current process has been closed. ..."
constexpr unsigned IDS_ECU_NO_RESPONSE = 737;
// The firmware-update window (dialog 248): its title and its text.
constexpr unsigned IDS_INIT_ECU_TITLE = 248;
constexpr unsigned IDS_INIT_ECU_TEXT = 249;

// Registers the texts in the driver's copy of the string table (once; later
// calls do nothing).
void RegisterDriverStrings();
