#include "AppHost.h"

#include "QtTranslations.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>

#include <cstdlib>

namespace platform {
namespace {

bool IsHeadlessPlatformName(const QByteArray& name) {
  return name.startsWith("offscreen") || name.startsWith("minimal");
}

bool DisplayNamed() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

bool IsHeadless() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return IsHeadlessPlatformName(QGuiApplication::platformName().toLatin1());
  const QByteArray requested = qgetenv("QT_QPA_PLATFORM");
  if (!requested.isEmpty()) return IsHeadlessPlatformName(requested);
  return !DisplayNamed();
}

QCoreApplication* EnsureApplication() {
  if (QCoreApplication* existing = QCoreApplication::instance()) {
    // A language selected before the host made its application.
    ApplyQtTranslations();
    return existing;
  }
  if (IsHeadless() && qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps references to argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "xelto";
  static char* argv[] = {name, nullptr};
  // Never deleted: windows of the host may outlive any owner we could give it,
  // and it must outlive them.
  static QApplication* application = new QApplication(argc, argv);
  ApplyQtTranslations();
  return application;
}

}  // namespace platform
