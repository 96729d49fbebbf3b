#include "cli/win32_console.h"

#include <windows.h>

#include <string>

#include "engine/utf8_names.h"
#include "platform/system_error_text.h"

namespace hankaku {
namespace {

constexpr size_t kOutBufferSize = 32 * 1024;
// A line of the longest path, each unit escaped.
constexpr size_t kLongestLine = 6 * 32768 + 1;

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

// Turns on the console's reading of escape sequences, which consoles older
// than Windows 10 lack; false when it stays off.
bool Win32Console::ReadsEscapes(void* handle) {
  DWORD mode;
  if (GetConsoleMode(handle, &mode) == 0) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  if (SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) return false;
  restore_mode_ = mode;  // the console is the shell's too
  return true;
}

Win32Console::Win32Console()
    : out_{GetStdHandle(STD_OUTPUT_HANDLE), IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)), {}, {}},
      err_{GetStdHandle(STD_ERROR_HANDLE), IsConsole(GetStdHandle(STD_ERROR_HANDLE)), {}, {}} {
  // Reserved now, so that printing never allocates.
  out_.pending.reserve(kOutBufferSize + kLongestLine);
  out_.bytes.reserve(3 * (kOutBufferSize + kLongestLine));
  err_.pending.reserve(kOutBufferSize);
  // Only standard error is drawn on: the progress line.
  if (err_.is_console && !ReadsEscapes(err_.handle)) err_.redraw.emplace();
}

Win32Console::~Win32Console() {
  if (restore_mode_) SetConsoleMode(err_.handle, *restore_mode_);
}

void Win32Console::Out(std::u16string_view text) {
  if (out_.closed) return;
  out_.pending.append(text);
  if (out_.pending.size() >= kOutBufferSize) Flush();
}

void Win32Console::Err(std::u16string_view text) { err_.pending.append(text); }

void Win32Console::Flush() {
  if (const unsigned long error = Send(out_); error != 0) {
    out_.closed = true;
    // A reader that stops early has seen all it wanted: Windows says the
    // pipe is being closed or broken, Wine that it is not connected.
    if (error != ERROR_NO_DATA && error != ERROR_BROKEN_PIPE && error != ERROR_PIPE_NOT_CONNECTED) {
      char buffer[512];
      const std::string_view reason = SystemErrorText(static_cast<int>(error), buffer);
      out_error_.assign(reason.begin(), reason.end());
    }
  }
  Send(err_);  // when standard error fails too, there is nowhere to tell it
}

unsigned long Win32Console::Send(Stream& stream) {
  unsigned long error = 0;
  if (!stream.pending.empty() && !stream.closed) {
    DWORD written;
    if (stream.is_console) {
      const std::u16string* text = &stream.pending;
      if (stream.redraw) {
        stream.plain.clear();
        stream.redraw->Translate(stream.pending, stream.plain);
        text = &stream.plain;
      }
      if (!WriteConsoleW(stream.handle, text->data(), static_cast<DWORD>(text->size()), &written,
                         nullptr)) {
        error = GetLastError();
      }
    } else {
      stream.bytes.clear();
      EncodeName(stream.pending, stream.bytes);
      // WriteFile on a pipe or file writes all it is given or fails.
      if (!WriteFile(stream.handle, stream.bytes.data(), static_cast<DWORD>(stream.bytes.size()),
                     &written, nullptr)) {
        error = GetLastError();
      }
    }
  }
  stream.pending.clear();
  return error;
}

}  // namespace hankaku
