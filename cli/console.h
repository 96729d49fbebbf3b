// Where the command-line tool writes: its standard output and standard error,
// as text, in the platform's encoding of names.
#pragma once

#include <string_view>

#include "cli/shown_text.h"

namespace hankaku {

class Console {
 public:
  virtual ~Console() = default;
  virtual void Out(std::u16string_view text) = 0;
  virtual void Err(std::u16string_view text) = 0;
  // Sends what Out and Err buffered, standard output first.
  virtual void Flush() = 0;
  virtual bool OutIsTerminal() const = 0;
  virtual bool ErrIsTerminal() const = 0;
  // Why standard output could not be written, once a write to it failed
  // (a reader that left early is no failure); empty while all is well.
  // What could not be written is dropped.
  virtual std::u16string_view OutError() const = 0;
  // What the lone surrogates of the platform's names stand for.
  virtual LoneSurrogates surrogates() const = 0;
};

}  // namespace hankaku
