/*
 * Builds the arm parameters dialog: two named line edits in a form with OK and Cancel, prefilled
 * with the values passed in. The members are replaced only when OK runs accept, so after Cancel
 * the getters return the starting values.
 */
#include "CQV_DialogProperties.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "SimuSettings.h"
#include "Text.h"

namespace {

QLineEdit* NumberEdit(QWidget* parent, const char* objectName, std::int64_t value) {
  auto* edit = new QLineEdit(QString::fromStdString(platform::FormatInt(value)), parent);
  edit->setObjectName(QString::fromLatin1(objectName));
  return edit;
}

// The edit text is parsed with the same DecimalValue the settings file uses, so equal text in the
// dialog and in the ini file gives the same number, and text above the 32-bit range reads as its
// maximum.
std::uint32_t EditValue(const QLineEdit* edit) { return DecimalValue(edit->text().toStdWString()); }

}  // namespace

CQV_DialogProperties::CQV_DialogProperties(QWidget* parent, unsigned triggerDuration, int lineDelay)
    : QDialog(parent),
      m_editTriggerDuration(NumberEdit(this, kTriggerDurationEdit, triggerDuration)),
      m_editLineDelay(NumberEdit(this, kLineDelayEdit, lineDelay)),
      m_nTriggerDuration(triggerDuration),
      m_nLineDelay(lineDelay) {
  setObjectName(QString::fromLatin1(kObjectName));
  setWindowTitle(QStringLiteral("Simulation arm parameters"));
  auto* fields = new QFormLayout;
  fields->addRow(QStringLiteral("Trigger duration (µs)"), m_editTriggerDuration);
  fields->addRow(QStringLiteral("Delay between lines (ms)"), m_editLineDelay);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(buttons);
}

void CQV_DialogProperties::accept() {
  m_nTriggerDuration = EditValue(m_editTriggerDuration);
  m_nLineDelay = static_cast<int>(EditValue(m_editLineDelay));
  QDialog::accept();
}
