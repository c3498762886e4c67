// CQV_CmdManager: the container of the commands of an application object. It
// owns the commands added to it, finds them by name, parses a command line
// into a name and typed arguments, runs a command by its line and forwards
// acquisition data and sensor events to the commands that show a dialog.
#pragma once

#include "CQV_Cmd.h"
#include "CQV_CmdArgument.h"
#include "CQV_ObList.h"
#include "Serializable.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CQV_CmdManager : public platform::Serializable {
 public:
  // Arguments of one parsed line; tokens beyond these are ignored.
  static constexpr int kMaxArguments = 20;

  CQV_CmdManager();
  // Cancels the command run last, closes every command and deletes them.
  ~CQV_CmdManager() override;
  CQV_CmdManager(const CQV_CmdManager&) = delete;
  CQV_CmdManager& operator=(const CQV_CmdManager&) = delete;

  // Takes ownership of the command and makes it one of this manager's. A null
  // command is refused (null answered, nothing added).
  CQV_Cmd* AddCommand(CQV_Cmd* command);
  // Cancels the current command when it is not running, and forgets it.
  void EndCurrentCommand();
  // True when every command agrees to close (asked in list order, stopping at
  // the first refusal); true for an empty manager.
  bool CanCloseAll();
  // The first command whose name equals the text without regard to case.
  CQV_Cmd* FindCommand(std::wstring_view name) const;
  // Removes every double-quote character.
  static void StripDoubleQuotes(std::wstring& text);
  // Splits a line into the command name and up to kMaxArguments typed
  // arguments (see the source for the rules); answers the name.
  std::wstring ParseCommandLine(const std::wstring& line);
  // Parses the line and runs the command it names with its arguments; answers
  // the command's Execute result, 0 when no command has that name.
  int RunCommandLine(const std::wstring& line);
  // Hands acquisition data to the video-settings command while its dialog is
  // visible.
  void ForwardAcquisition(void* data, int type);
  // Hands a sensor event to the current command and to the video-settings
  // command while their dialogs are visible; a broadcast started from inside
  // a handler is dropped.
  void BroadcastSensorEvent(int code, int value);

  CQV_Cmd* GetCurrentCommand() const { return m_pCurrentCmd; }
  void ClearCurrentCommand() { m_pCurrentCmd = nullptr; }
  CQV_Cmd* GetLastRunCommand() const { return m_pLastRun; }
  CQV_Cmd* GetLastDialogCommand() const { return m_pLastDialogCmd; }
  // The arguments of the last parsed line.
  std::span<const CQV_CmdArgument> GetArguments() const {
    return std::span<const CQV_CmdArgument>(m_args.data(), static_cast<std::size_t>(m_nArgs));
  }

 private:
  // Types one token into the next argument record (when one is left).
  void AddArgument(const std::wstring& token, bool quoted);

  CQV_Cmd* m_pCurrentCmd = nullptr;
  CQV_ObList m_listCmd;
  CQV_Cmd* m_pLastRun = nullptr;
  CQV_Cmd* m_pLastDialogCmd = nullptr;
  std::int32_t m_nArgs = 0;
  std::array<CQV_CmdArgument, kMaxArguments> m_args;
  bool m_bEventGuard = false;
};
