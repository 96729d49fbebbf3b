#include "cli/win32_console.h"

#include <windows.h>

#include <string>

#include "engine/utf8_names.h"

namespace hankaku {
namespace {

constexpr size_t kOutBufferSize = 32 * 1024;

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
  // Only standard error is drawn on: the progress line.
  if (err_.is_console && !ReadsEscapes(err_.handle)) err_.redraw.emplace();
}

Win32Console::~Win32Console() {
  if (restore_mode_) SetConsoleMode(err_.handle, *restore_mode_);
}

void Win32Console::Out(std::u16string_view text) {
  out_.pending.append(text);
  if (out_.pending.size() >= kOutBufferSize) Send(out_);
}

void Win32Console::Err(std::u16string_view text) { err_.pending.append(text); }

void Win32Console::Flush() {
  Send(out_);
  Send(err_);
}

bool Win32Console::ErrIsTerminal() const { return err_.is_console; }

void Win32Console::Send(Stream& stream) {
  if (stream.pending.empty()) return;
  DWORD written;
  if (stream.is_console) {
    const std::u16string* text = &stream.pending;
    std::u16string plain;
    if (stream.redraw) {
      stream.redraw->Translate(stream.pending, plain);
      text = &plain;
    }
    WriteConsoleW(stream.handle, text->data(), static_cast<DWORD>(text->size()), &written, nullptr);
  } else {
    std::string bytes;
    EncodeName(stream.pending, bytes);
    WriteFile(stream.handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  stream.pending.clear();
}

}  // namespace hankaku
