#include "cli/posix_console.h"

#include <unistd.h>

#include <cerrno>

#include "engine/utf8_names.h"

namespace hankaku {
namespace {

// Large enough that a run printing a million paths makes few system calls.
constexpr size_t kOutBufferSize = 64 * 1024;

void WriteAll(int fd, std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a closed pipe: nothing more can be said there
    written += static_cast<size_t>(n);
  }
  bytes.clear();
}

}  // namespace

void PosixConsole::Out(std::u16string_view text) {
  EncodeName(text, out_);
  if (out_.size() >= kOutBufferSize) WriteAll(STDOUT_FILENO, out_);
}

void PosixConsole::Err(std::u16string_view text) { EncodeName(text, err_); }

void PosixConsole::Flush() {
  WriteAll(STDOUT_FILENO, out_);
  WriteAll(STDERR_FILENO, err_);
}

bool PosixConsole::ErrIsTerminal() const { return isatty(STDERR_FILENO) == 1; }

}  // namespace hankaku
