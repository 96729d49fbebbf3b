// Messages in the user's language with their values put in: the whole
// sentence is one text of the catalog, so that a translator may order its
// words, and its values, as the language needs.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "cli/messages.h"

namespace hankaku {

// `english` translated, with {1} replaced by the first of `values`, {2} by
// the second, and so on up to {9}; any other text, "{" among it, stays as
// it is. Each value goes in as it is, so a value that holds "{2}" is not
// replaced again. po/update.sh extracts the texts of its calls.
std::u16string Localized(const char* english,
                         std::initializer_list<std::u16string_view> values = {});

// The same for a text that was marked with N_ and is translated here.
std::u16string Filled(std::string_view format, std::initializer_list<std::u16string_view> values);

}  // namespace hankaku
