// Console of a POSIX process: names go out as the bytes they are on disk.
#pragma once

#include <string>

#include "cli/console.h"

namespace hankaku {

class PosixConsole final : public Console {
 public:
  void Out(std::u16string_view text) override;
  void Err(std::u16string_view text) override;
  void Flush() override;
  bool ErrIsTerminal() const override;

 private:
  std::string out_;
  std::string err_;
};

}  // namespace hankaku
