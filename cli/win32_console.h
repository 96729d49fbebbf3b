// Console of a Windows process: text to a console window is written as
// UTF-16, text to a file or pipe as UTF-8.
#pragma once

#include <string>

#include "cli/console.h"

namespace hankaku {

class Win32Console final : public Console {
 public:
  Win32Console();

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
  };

  // Writes what `stream` holds; returns 0 or the error of a failed write.
  static unsigned long Send(Stream& stream);

  Stream out_;
  Stream err_;
  std::u16string out_error_;
};

}  // namespace hankaku
