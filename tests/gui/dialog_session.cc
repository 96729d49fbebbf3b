/*
 * Starts hankaku.exe, finds its dialog by polling, then reads and drives it from outside with
 * window messages. The constructor either ends with a process handle and a dialog handle or
 * throws, and the other methods rely on both. Other windows of the program are found by listing
 * the top-level windows and matching the process id. Waits are bounded: Poll gives null when
 * patience runs out, while a Convert that times out records a test failure and ends the process.
 */
#include "tests/gui/dialog_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/wide_text.h"
#include "res/resource.h"
#include "tests/gui/expected_dialog.h"
#include "tests/test_text.h"

namespace hankaku::gui {
namespace {

// How long a step may take before the test gives up on it: a watchdog for
// a program that hangs, not a measure of speed.
constexpr DWORD kPatienceMs = 20000;
constexpr DWORD kPollMs = 20;

std::wstring WideText(const std::string& text) { return AsWide(Utf16(text).c_str()); }

// Calls `ready` every kPollMs until it gives a window or the patience ends.
HWND Poll(const std::function<HWND()>& ready) {
  // Only the sleeps are counted, so 20000 / 20 gives at most 1000 calls, and time spent in `ready`
  // comes on top.
  for (DWORD waited = 0; waited < kPatienceMs; waited += kPollMs) {
    if (HWND window = ready()) return window;
    Sleep(kPollMs);
  }
  return nullptr;
}

struct WindowSearch {
  DWORD process_id;
  HWND besides;
  HWND found = nullptr;
};

// EnumWindows calls this for top-level windows in turn; TRUE goes on to the next, FALSE stops at
// the first match.
BOOL CALLBACK SearchWindow(HWND window, LPARAM data) {
  WindowSearch& search = *reinterpret_cast<WindowSearch*>(data);
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  if (process_id != search.process_id || window == search.besides || !IsWindowVisible(window)) {
    return TRUE;
  }
  search.found = window;
  return FALSE;
}

}  // namespace

std::wstring ProgramPath() {
  wchar_t folder[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, folder);
  return std::wstring(folder) + L"\\hankaku.exe";
}

std::string WindowText(HWND window) {
  const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  // The extra unit holds the closing zero, which the resize drops again.
  std::wstring text(length + 1, L'\0');
  SendMessageW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
  text.resize(length);
  return Utf8(AsUtf16(text.c_str()));
}

DialogSession::DialogSession(const std::string& current_folder) {
  const std::wstring program = ProgramPath();
  std::wstring command_line = L"hankaku.exe";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      WideText(current_folder).c_str(), &startup, &process_)) {
    throw std::runtime_error("cannot start hankaku.exe");
  }
  WaitForInputIdle(process_.hProcess, kPatienceMs);
  const std::wstring caption = WideText(kCaption);
  // An idle program need not show its dialog yet, and another process may own a window with this
  // caption, so each try checks the owner. With no window, process_id stays 0 and the try fails.
  dialog_ = Poll([&]() -> HWND {
    HWND window = FindWindowW(L"#32770", caption.c_str());
    DWORD process_id = 0;
    thread_id_ = GetWindowThreadProcessId(window, &process_id);
    return process_id == process_.dwProcessId ? window : nullptr;
  });
  if (dialog_ == nullptr) {
    // The destructor does not run when a constructor throws, so the handles are closed here.
    TerminateProcess(process_.hProcess, 1);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    throw std::runtime_error("no dialog appeared");
  }
}

DialogSession::~DialogSession() {
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 1);
    // TerminateProcess returns before the process is gone, hence the wait.
    WaitForSingleObject(process_.hProcess, kPatienceMs);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

void DialogSession::SetFolderText(const std::string& text) const {
  const std::wstring wide = WideText(text);
  SendMessageW(control(IDC_FOLDER_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

std::vector<std::string> DialogSession::ResultLines() const {
  const HWND list = control(IDC_RESULT_LIST);
  std::vector<std::string> lines;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring line(SendMessageW(list, LB_GETTEXTLEN, i, 0) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()));
    lines.push_back(Utf8(AsUtf16(line.c_str())));
  }
  return lines;
}

std::vector<Box> DialogSession::Convert(const std::function<void(const Box&)>& while_open) const {
  // The command returns only when the run is over, boxes and all, so it is
  // sent from a thread of its own while this one answers the boxes.
  std::atomic<bool> returned = false;
  std::thread press([&] {
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(control(IDOK)));
    returned = true;
  });
  std::vector<Box> boxes;
  // One patience covers the whole run, boxes and `while_open` included. The unsigned difference
  // survives a wrapping tick count: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
  for (const DWORD start = GetTickCount(); !returned; Sleep(kPollMs)) {
    if (GetTickCount() - start > kPatienceMs) {
      ADD_FAILURE() << "Convert did not return";
      break;
    }
    if (HWND box = FindOtherWindow()) {
      boxes.push_back(Box{WindowText(box), WindowText(GetDlgItem(box, 0xFFFF))});
      if (while_open) while_open(boxes.back());
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      // Without this wait the next pass could find the same box and record it twice.
      if (!WaitForClosed(box)) {
        ADD_FAILURE() << "a box stayed open after OK";
        break;
      }
    }
  }
  if (!returned) TerminateProcess(process_.hProcess, 1);  // which ends the command
  press.join();
  return boxes;
}

HWND DialogSession::FindOtherWindow() const {
  WindowSearch search{process_.dwProcessId, dialog_};
  EnumWindows(SearchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND DialogSession::WaitForOtherWindow() const {
  return Poll([this] { return FindOtherWindow(); });
}

bool DialogSession::WaitForClosed(HWND window) const {
  // Poll takes a non-null value as success, so the handle is given back once the window is gone. A
  // null `window` waits out the patience and yields false.
  return Poll([window]() -> HWND { return IsWindow(window) ? nullptr : window; }) != nullptr;
}

DWORD DialogSession::WaitForExit() {
  // This value stays the answer when the process outlasts the patience; the process is left
  // running for the destructor to end.
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process_.hProcess, kPatienceMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process_.hProcess, &code);
  }
  return code;
}

}  // namespace hankaku::gui
