#include "cli/win32_console.h"

#include <windows.h>

#include <string>

#include "engine/utf8_names.h"

namespace hankaku {
namespace {

constexpr size_t kOutBufferSize = 32 * 1024;

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

Win32Console::Win32Console()
    : out_{GetStdHandle(STD_OUTPUT_HANDLE), IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)), {}},
      err_{GetStdHandle(STD_ERROR_HANDLE), IsConsole(GetStdHandle(STD_ERROR_HANDLE)), {}} {}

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
    WriteConsoleW(stream.handle, stream.pending.data(), static_cast<DWORD>(stream.pending.size()),
                  &written, nullptr);
  } else {
    std::string bytes;
    EncodeName(stream.pending, bytes);
    WriteFile(stream.handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  stream.pending.clear();
}

}  // namespace hankaku
