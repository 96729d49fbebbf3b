// ConvertName on any UTF-16 name: the input's bytes taken two at a time as
// code units, up to the first zero unit.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/convert_name.h"
#include "engine/text.h"
#include "tests/fuzz/fuzz_check.h"

namespace hankaku {
namespace {

bool Converts(char16_t unit) {
  const bool in_range = (unit >= u'\uFF01' && unit <= u'\uFF5D') || unit == u'\u3000';
  return in_range && std::u16string_view(ProtectedChars).find(unit) == std::u16string_view::npos;
}

}  // namespace
}  // namespace hankaku

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using hankaku::Require;
  std::u16string name(size / 2, u'\0');
  std::memcpy(name.data(), data, name.size() * 2);
  name.resize(hankaku::TextLength(name.c_str()));
  const std::u16string before = name;

  const bool changed = hankaku::ConvertName(name.data());
  Require(hankaku::TextLength(name.c_str()) == before.size(), "the length never changes");
  Require(changed == (name != before), "the result says whether a unit was replaced");
  for (size_t i = 0; i < before.size(); ++i) {
    if (hankaku::Converts(before[i])) {
      Require(name[i] >= u' ' && name[i] <= u'}', "a converted unit becomes printable ASCII");
    } else {
      Require(name[i] == before[i], "protected units and units outside the range stay");
    }
  }

  const std::u16string once = name;
  Require(!hankaku::ConvertName(name.data()), "a second conversion reports no change");
  Require(name == once, "a second conversion changes nothing");
  return 0;
}
