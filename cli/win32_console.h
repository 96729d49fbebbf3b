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
  bool ErrIsTerminal() const override;

 private:
  struct Stream {
    void* handle;
    bool is_console;
    std::u16string pending;
  };

  static void Send(Stream& stream);

  Stream out_;
  Stream err_;
};

}  // namespace hankaku
