// Collects the warnings Qt prints while the object lives (Qt's own checks,
// such as a timer interval it refuses), so that a test can assert there were
// none.
#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

namespace platform::testing {

class QtWarningLog {
 public:
  QtWarningLog() : m_previous(qInstallMessageHandler(&Collect)) { Texts().clear(); }
  ~QtWarningLog() { qInstallMessageHandler(m_previous); }

  QtWarningLog(const QtWarningLog&) = delete;
  QtWarningLog& operator=(const QtWarningLog&) = delete;

  const std::vector<std::string>& Warnings() const { return Texts(); }

 private:
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }
  static void Collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) Texts().push_back(text.toStdString());
  }

  QtMessageHandler m_previous;
};

}  // namespace platform::testing
