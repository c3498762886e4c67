// Qt's own texts in the kit's language: the buttons of message boxes, Qt's
// dialogs (the colour dialog) and the edits' menus come from Qt's translation
// catalogue (qtbase_fr.qm, qtbase_de.qm, qtbase_ja.qm, Debian package
// qt6-translations-l10n), installed in the application for the language
// selected from the language setting.
//
// The catalogue is the application's, so it serves every window of the
// process, the host's included. Each library of the kit installs its own
// for its own language; where two disagree the one installed last wins.
#pragma once

#include <filesystem>

namespace platform {

// Selects the language of Qt's texts (a string-table language id,
// StringTable.h): the catalogue of French, German or Japanese, none for
// English and other ids. Applied at once when the application exists and
// this is its thread, else by the next EnsureApplication (AppHost.h) there.
// False when a catalogue could not be read (Qt's texts then stay in
// English).
bool SelectQtTranslations(unsigned language);

// Installs the catalogue of the language selected last, when the application
// exists, this is its thread and it is not installed yet (EnsureApplication
// calls it).
bool ApplyQtTranslations();

// The catalogue file of a language; empty for a language without one.
std::filesystem::path QtTranslationFile(unsigned language);

}  // namespace platform
