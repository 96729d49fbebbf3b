// Console of a Windows process: text to a console window is written as
// UTF-16, text to a file or pipe as UTF-8. A console is asked to read escape
// sequences first; one that cannot is drawn on without them.
#pragma once

#include <optional>
#include <string>

#include "cli/console.h"
#include "cli/plain_redraw.h"

namespace hankaku {

class Win32Console final : public Console {
 public:
  Win32Console();
  // Gives the console back the mode it had.
  ~Win32Console() override;

  void Out(std::u16string_view text) override;
  void Err(std::u16string_view text) override;
  void Flush() override;
  bool OutIsTerminal() const override { return out_.is_console; }
  bool ErrIsTerminal() const override { return err_.is_console; }
  std::u16string_view OutError() const override { return out_error_; }
  LoneSurrogates surrogates() const override { return LoneSurrogates::kAreUnits; }

 private:
  struct Stream {
    void* handle;
    bool is_console;
    std::u16string pending;
    std::string bytes;
    bool closed = false;
    // Set on a console that shows escape sequences as text; `plain` holds
    // what is drawn instead.
    std::optional<PlainRedraw> redraw = std::nullopt;
    std::u16string plain = {};
  };

  // Writes what `stream` holds; returns 0 or the error of a failed write.
  static unsigned long Send(Stream& stream);
  bool ReadsEscapes(void* handle);

  Stream out_;
  Stream err_;
  std::u16string out_error_;
  std::optional<unsigned long> restore_mode_;
};

}  // namespace hankaku
