// Where the command-line tool writes: its standard output and standard error,
// as text, in the platform's encoding of names.
#pragma once

#include <string_view>

namespace hankaku {

class Console {
 public:
  virtual ~Console() = default;
  virtual void Out(std::u16string_view text) = 0;
  virtual void Err(std::u16string_view text) = 0;
  // Sends what Out and Err buffered, standard output first.
  virtual void Flush() = 0;
  virtual bool ErrIsTerminal() const = 0;
};

}  // namespace hankaku
