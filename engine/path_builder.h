// The one way a path is built: a folder's text, then each name joined to it
// as the platform's syntax joins them. Its room is made once, for a path of
// the syntax's capacity, so that building one that fits never allocates; a
// longer one, which only a report or an undo may build, grows it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/file_system.h"

namespace hankaku {

class PathBuilder {
 public:
  explicit PathBuilder(const PathSyntax& syntax) : syntax_(syntax) {
    text_.reserve(syntax.capacity);
  }

  // The text becomes `text`, a folder's as the run was given it.
  void Assign(std::u16string_view text) { text_.assign(text); }
  // Keeps the text's first `length` units: what the callers wrote after a
  // folder's text goes.
  void Cut(size_t length) { text_.resize(length); }

  // Where a name joined to the text would begin.
  size_t NamePos() const { return text_.size() + (syntax_.SeparatorAfter(text_) ? 1 : 0); }
  // Writes the separator that a name joined to the text follows, where the
  // syntax puts one, and returns where the name goes.
  size_t AddSeparator() {
    if (syntax_.SeparatorAfter(text_)) text_ += syntax_.separator;
    return text_.size();
  }
  // Writes `name` after the text, which ends where a name goes.
  void Append(std::u16string_view name) { text_ += name; }
  // Both: `name` joined to the folder that the text is.
  void Join(std::u16string_view name) {
    AddSeparator();
    Append(name);
  }

  size_t size() const { return text_.size(); }
  const char16_t* c_str() const { return text_.c_str(); }
  std::u16string_view view() const { return text_; }
  const PathSyntax& syntax() const { return syntax_; }

 private:
  const PathSyntax syntax_;
  std::u16string text_;
};

}  // namespace hankaku
