// Console of a POSIX process: names go out as the bytes they are on disk.
#pragma once

#include <string>

#include "cli/console.h"

namespace hankaku {

class PosixConsole final : public Console {
 public:
  PosixConsole();

  void Out(std::u16string_view text) override;
  void Err(std::u16string_view text) override;
  void Flush() override;
  bool OutIsTerminal() const override;
  bool ErrIsTerminal() const override;
  std::u16string_view OutError() const override { return out_error_; }
  LoneSurrogates surrogates() const override { return LoneSurrogates::kAreBytes; }

 private:
  void SendOut();

  std::string out_;
  std::string err_;
  // Standard output is no longer written: its reader left, or a write failed.
  bool out_closed_ = false;
  std::u16string out_error_;
};

}  // namespace hankaku
