#include "QtTranslations.h"

#include "StringTable.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTranslator>

#include <mutex>
#include <string>

namespace platform {
namespace {

struct Selection {
  // A library unloaded (or the process ending) takes its catalogue out of
  // the application, which deletes it from the catalogues it consults.
  ~Selection() { delete translator; }

  std::mutex mutex;
  unsigned language = LANG_ENGLISH_US;  // selected
  // What is installed: the language, the application and the catalogue
  // (null for English or a catalogue that could not be read).
  unsigned installedLanguage = LANG_ENGLISH_US;
  QPointer<QCoreApplication> application;
  QTranslator* translator = nullptr;
  bool read = true;
};

Selection& TheSelection() {
  static Selection selection;
  return selection;
}

const char* CatalogueSuffix(unsigned language) {
  switch (language) {
    case LANG_FRENCH: return "fr";
    case LANG_GERMAN: return "de";
    case LANG_JAPANESE: return "ja";
    default: return nullptr;
  }
}

// Replaces the installed catalogue by the selected one (lock held).
bool Install(Selection& selection, QCoreApplication* application) {
  // The catalogue removes itself from the application as it goes.
  delete selection.translator;
  selection.translator = nullptr;
  selection.application = application;
  selection.installedLanguage = selection.language;
  selection.read = true;
  const std::filesystem::path file = QtTranslationFile(selection.language);
  if (file.empty()) return true;
  auto* translator = new QTranslator;
  selection.read = translator->load(QString::fromStdString(file.string()));
  if (!selection.read) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  selection.translator = translator;
  return true;
}

}  // namespace

std::filesystem::path QtTranslationFile(unsigned language) {
  const char* suffix = CatalogueSuffix(language);
  if (suffix == nullptr) return {};
  const std::filesystem::path folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
  return folder / (std::string("qtbase_") + suffix + ".qm");
}

bool SelectQtTranslations(unsigned language) {
  {
    Selection& selection = TheSelection();
    std::lock_guard lock(selection.mutex);
    selection.language = language;
  }
  return ApplyQtTranslations();
}

bool ApplyQtTranslations() {
  Selection& selection = TheSelection();
  std::lock_guard lock(selection.mutex);
  QCoreApplication* application = QCoreApplication::instance();
  // Installed on the application's thread only (a later call there does it).
  if (application == nullptr || QThread::currentThread() != application->thread()) return selection.read;
  if (selection.application == application && selection.installedLanguage == selection.language)
    return selection.read;
  return Install(selection, application);
}

}  // namespace platform
