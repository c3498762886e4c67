// The stop of continuous acquisition reported by the unit, and the error
// window of a failed laser line.
#include "CQV_Ecu.h"

#include "EcuFrames.h"
#include "EcuTrace.h"
#include "StringTable.h"
#include "TraceLog.h"

#include <QApplication>

namespace {

constexpr std::uint8_t kStopRequested = 1;
constexpr std::uint8_t kStopError = 4;
// Added to reason * 256 for the posted event.
constexpr std::uint32_t kStopCode = 131;

// Errors 7 to 9: the laser line itself failed.
const wchar_t* LineFailureText(std::uint8_t error) {
  // Null for every code other than 7 to 9.
  switch (error) {
    case 7: return L"Pas de ligne disponible";
    case 8: return L"La ligne ne comporte pas 480 points";
    case 9: return L"Ligne incomplète";
    default: return nullptr;
  }
}

// Codes above 6 share the unknown-error text.
const wchar_t* StopErrorText(std::uint8_t error) {
  switch (error) {
    case 0: return L"Pas d'erreur\n";
    case 1: return L"Arret Acquisition : Erreur Overflow FIFO\n";
    case 2: return L"Arret Acquisition : Erreur Depassement Buffer !!!\n";
    case 3: return L"Arret Acquisition : Echec initialisation FIFO !!!\n";
    case 4: return L"Arret Acquisition : Depassement FIFO compteurs QCNT\n";
    case 5: return L"Arret Acquisition : Capteur en TimeOut\n";
    case 6: return L"Arret Acquisition : Erreur d'acquisition\n";
    default: return L"Arret Acquisition : Erreur inconnue (default)\n";
  }
}

}  // namespace

// Reasons 2 and 3 carry one more byte, which is dropped. Any reason other than 1 or 4 ends after
// the trace, with no event. For 1 or 4 an error byte follows. Codes 7 to 9 are logged with the
// date, show the error window and post kEcuEventCableError. Others post reason * 256 + 131 with
// the error as parameter: reason 4 gives 1155.
void CQV_Ecu::OnStop(std::uint8_t& reason) {
  if (!m_link.ReadByte(reason)) return;
  Trace(platform::FormatMessage(L"DECODE : Arrêt Acquisition en continu (%d)\n", reason));
  if (reason == 2 || reason == 3) {
    std::uint8_t dropped = 0;
    m_link.ReadByte(dropped);
    return;
  }
  if (reason != kStopRequested && reason != kStopError) return;
  std::uint8_t error = 0;
  if (!m_link.ReadByte(error)) return;
  const wchar_t* text = StopErrorText(error);
  const wchar_t* lineFailure = LineFailureText(error);
  if (lineFailure) {
    const std::tm t = ecu::LocalNow();
    TraceToLogFile(L"Erreur : %s - le %02d/%02d/%04d a %02d:%02d:%02d\n", lineFailure, t.tm_mday, t.tm_mon + 1,
                   t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    text = L"Pas 480 lignes\n";
    ShowErrorWindow(platform::LoadString(kReconnectingStringId), kErrorWindowMs);
  }
  Trace(platform::FormatMessage(L"cause %s", text));
  if (lineFailure)
    PostEvent(kEcuEventCableError, 0);
  else
    PostEvent(reason * 256u + kStopCode, error);
}

void CQV_Ecu::ShowErrorWindow(const std::wstring& text, int milliseconds) {
  // Any window already shown is closed first, so at most one exists.
  CloseErrorWindow();
  // Windows need the widgets' application object.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  m_errorWindow = std::make_unique<CQV_DialogError>();
  m_errorWindow->SetMessage(text);
  m_errorWindow->SetDuration(milliseconds);
  m_errorWindow->Create();
}

// Releasing the pointer destroys the window.
void CQV_Ecu::CloseErrorWindow() { m_errorWindow.reset(); }
