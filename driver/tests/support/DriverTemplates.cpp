/*
 * Makes each driver window once in an inner scope, so that its constructor registers its templates
 * and texts, and destroys them all at the scope's end.
 */
#include "DriverTemplates.h"

#include "CQVTDVApp.h"
#include "CQV_CmdVideoSetup.h"
#include "CQV_DialogError.h"
#include "CQV_DialogInitEcu.h"
#include "CQV_DialogInitMachine.h"
#include "CQV_DialogSelectCalibration.h"
#include "CQV_DialogTavrelProperties.h"
#include "CQV_DialogVideoSetup.h"
#include "QV_ProdDialog.h"

#include <QCoreApplication>

namespace drivertest {

void RegisterDriverTemplates(CQVTDVApp& app) {
  {
    // The windows register their templates and texts when they are made.
    CQV_DialogVideoSetup video(nullptr, *app.GetVideoCommand());
    CQV_DialogSelectCalibration calibration(nullptr, nullptr, app);
    CQV_DialogTavrelProperties properties(app, nullptr);
    QV_ProdDialog factory(app, nullptr);
    CQV_DialogInitEcu unit;
    CQV_DialogInitMachine machine(3, nullptr);
    CQV_DialogError error;
  }
  // Deletions that the windows posted with deleteLater run now, before the caller goes on.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace drivertest
