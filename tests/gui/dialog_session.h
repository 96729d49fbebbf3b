// hankaku.exe started by a test and driven from outside, as a person would
// drive it, through window messages. Texts are UTF-8 here.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace hankaku::gui {

// hankaku.exe in the current folder, where the tests run.
std::wstring ProgramPath();

// The text of any window, also one of another process.
std::string WindowText(HWND window);

// A message box: its caption and its text.
struct Box {
  std::string caption;
  std::string text;
  bool operator==(const Box&) const = default;
};

class DialogSession {
 public:
  // Starts hankaku.exe from the current folder, with `current_folder` as
  // its own, and waits for its dialog.
  explicit DialogSession(const std::string& current_folder = "C:\\");
  // Ends the process if it still runs.
  ~DialogSession();
  DialogSession(const DialogSession&) = delete;
  DialogSession& operator=(const DialogSession&) = delete;

  HWND dialog() const { return dialog_; }
  HWND control(int id) const { return GetDlgItem(dialog_, id); }
  DWORD thread_id() const { return thread_id_; }

  void SetFolderText(const std::string& text) const;
  std::vector<std::string> ResultLines() const;

  // Presses Convert and waits until the command has returned. Every message
  // box the run shows is answered with OK, after `while_open` has seen it;
  // the boxes are returned in order.
  std::vector<Box> Convert(const std::function<void(const Box&)>& while_open = {}) const;

  // A visible top-level window of the process other than the dialog, such
  // as a message box or the folder chooser; waits for one to appear.
  HWND WaitForOtherWindow() const;
  // Waits for `window` to be destroyed; false if it stays.
  bool WaitForClosed(HWND window) const;

  // Waits for the process to end and returns its exit code.
  DWORD WaitForExit();

 private:
  HWND FindOtherWindow() const;

  PROCESS_INFORMATION process_ = {};
  DWORD thread_id_ = 0;
  HWND dialog_ = nullptr;
};

}  // namespace hankaku::gui
