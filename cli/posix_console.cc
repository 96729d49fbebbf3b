#include "cli/posix_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "engine/utf8_names.h"
#include "platform/system_error_text.h"

namespace hankaku {
namespace {

// Large enough that a run printing a million paths makes few system calls.
constexpr size_t kOutBufferSize = 64 * 1024;
// A line of the longest path, each unit escaped or three bytes of UTF-8.
constexpr size_t kLongestLine = 6 * 4096 + 1;

// Writes all of `bytes` to `fd`; returns 0 or the errno of the failure.
// A descriptor in non-blocking mode (an event loop may hand one out) is
// waited on until it takes more, and an interrupted call is made again:
// neither loses a byte.
int WriteAll(int fd, const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n >= 0) {
      written += static_cast<size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd writable{fd, POLLOUT, 0};
      if (poll(&writable, 1, -1) < 0 && errno != EINTR) return errno;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

}  // namespace

PosixConsole::PosixConsole() {
  // Reserved now, so that printing never allocates.
  out_.reserve(kOutBufferSize + kLongestLine);
  err_.reserve(kOutBufferSize);
}

void PosixConsole::Out(std::u16string_view text) {
  if (out_closed_) return;
  EncodeName(text, out_);
  if (out_.size() >= kOutBufferSize) SendOut();
}

void PosixConsole::Err(std::u16string_view text) { EncodeName(text, err_); }

void PosixConsole::Flush() {
  SendOut();
  // Standard error is where failures are told; when it fails too, there is
  // nowhere left to tell it.
  WriteAll(STDERR_FILENO, err_);
  err_.clear();
}

void PosixConsole::SendOut() {
  const int error = out_closed_ ? 0 : WriteAll(STDOUT_FILENO, out_);
  out_.clear();
  if (error == 0) return;
  out_closed_ = true;
  // A reader that stops early (`| head`) has seen all it wanted.
  if (error == EPIPE) return;
  char buffer[256];
  const std::string_view reason = SystemErrorText(error, buffer);
  out_error_.assign(reason.begin(), reason.end());
}

bool PosixConsole::OutIsTerminal() const { return isatty(STDOUT_FILENO) == 1; }

bool PosixConsole::ErrIsTerminal() const { return isatty(STDERR_FILENO) == 1; }

}  // namespace hankaku
