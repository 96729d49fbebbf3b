// Messages in the user's language with their values put in: the whole
// sentence is one text of the catalog, so that a translator may order its
// words, and its values, as the language needs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "cli/messages.h"

namespace hankaku {

// Appends `format` to `out` with {1} replaced by the first of `values`, {2}
// by the second, and so on up to {9}; any other text, "{" among it, stays as
// it is. Each value goes in as it is, so a value that holds "{2}" is not
// replaced again. Allocates nothing when `out` has room for the result and
// as many units again as `format` has bytes.
void AppendFilled(std::string_view format, std::initializer_list<std::u16string_view> values,
                  std::u16string& out);

// `english` translated and filled. po/update.sh extracts the texts of its
// calls, as it does those of Translate and N_.
std::u16string Localized(const char* english,
                         std::initializer_list<std::u16string_view> values = {});

// The digits of a number, kept where they are made, for the values of a
// message built without allocating.
class Digits {
 public:
  explicit Digits(uint64_t value);
  operator std::u16string_view() const {  // NOLINT: a value of a message
    return {digits_ + start_, std::size(digits_) - start_};
  }

 private:
  char16_t digits_[20];
  size_t start_;
};

}  // namespace hankaku
