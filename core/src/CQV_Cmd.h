// CQV_Cmd: an interactive operation of the kit (positioning, scanning,
// touch-probe calibration, the settings loader, the driver's video settings,
// calibration selection and machine driver). A command has a name, the text of
// the command line that last ran it, a running flag and an optional window;
// its owner runs it with arguments, ends, cancels and closes it, and feeds it
// acquisition data and sensor events.
#pragma once

#include "CQV_CmdArgument.h"
#include "Lifeline.h"
#include "Serializable.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <span>
#include <string>

class CQV_CmdManager;

class CQV_Cmd : public platform::Serializable {
  XELTO_DECLARE_SERIAL(CQV_Cmd)

 public:
  CQV_Cmd();
  explicit CQV_Cmd(std::wstring name);
  // The name is the text of that string id in the current language (id 0:
  // empty name).
  explicit CQV_Cmd(unsigned nameStringId);
  ~CQV_Cmd() override;

  // Forgets the window and clears the running flag.
  virtual void End();
  virtual bool HasDialog() const;
  virtual bool IsDialogCreated() const;
  virtual bool IsDialogVisible() const;
  virtual QWidget* GetDialog() const;
  // Runs the command with its arguments; 1 means success. The base does nothing
  // and answers 0.
  virtual int Execute(std::span<const CQV_CmdArgument> arguments);
  virtual std::uint8_t* GetRunningFlag();
  // A command of a manager that is not running is closed, and its manager
  // forgets its current command; a running command is left alone.
  virtual void Cancel();
  virtual bool CanClose();
  // Acquisition data and sensor events; true when the command used them.
  virtual bool OnAcquisition(void* data, int type);
  virtual bool OnSensorEvent(int code, int value);

  // When the command may close, has a dialog and a window: destroys the window
  // (when it still exists) and ends the command. The window is forgotten in
  // every case.
  void Close();

  const std::wstring& GetName() const { return m_strName; }
  const std::wstring& GetParameters() const { return m_strParameters; }
  void SetParameters(std::wstring parameters) { m_strParameters = std::move(parameters); }
  CQV_CmdManager* GetOwner() const { return m_pOwner; }
  void SetOwner(CQV_CmdManager* owner) { m_pOwner = owner; }
  bool IsRunning() const { return m_bRunning != 0; }
  // The window while it exists.
  QWidget* GetWindow() const { return m_hWndAlive.data(); }
  void SetWindow(QWidget* window) {
    m_hWnd = window;
    m_hWndAlive = window;
  }

 protected:
  // Taken before a call that reaches the host: false afterwards when the
  // host destroyed the command meanwhile (it ended the core).
  Lifeline::Watch Alive() const { return m_lifeline.Take(); }

  std::wstring m_strParameters;     // the command line that last ran the command
  CQV_CmdManager* m_pOwner = nullptr;
  std::int32_t m_reserved = 0;
  std::uint8_t m_bRunning = 0;      // set by a subclass while its operation runs
  std::wstring m_strName;
  QWidget* m_hWnd = nullptr;        // the window handle given to the command
  QPointer<QWidget> m_hWndAlive;    // the same window, null once it is destroyed

 private:
  Lifeline m_lifeline;
};
