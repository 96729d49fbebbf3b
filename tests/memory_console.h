// A console that keeps what is printed, for front-end tests that need no
// terminal or file.
#pragma once

#include <string>
#include <string_view>

#include "cli/console.h"

namespace hankaku {

class MemoryConsole : public Console {
 public:
  void Out(std::u16string_view text) override { out.append(text); }
  void Err(std::u16string_view text) override { err.append(text); }
  void Flush() override {}
  bool OutIsTerminal() const override { return false; }
  bool ErrIsTerminal() const override { return false; }
  std::u16string_view OutError() const override { return {}; }
  LoneSurrogates surrogates() const override { return LoneSurrogates::kAreBytes; }

  std::u16string out;
  std::u16string err;
};

}  // namespace hankaku
