// The name codec on any bytes: decoding and then encoding gives back exactly
// the bytes, so no name on disk is ever changed by passing through the
// engine's UTF-16 form. The length the engine measures names by, for the
// name limit, is the length encoding gives, for the decoded text and for the
// bytes taken as UTF-16 units.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/utf8_names.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::u16string text;
  hankaku::DecodeName(bytes, text);
  std::string encoded;
  hankaku::EncodeName(text, encoded);
  hankaku::Require(encoded == bytes, "encoding the decoded text gives back the bytes");
  hankaku::Require(hankaku::EncodedNameLength(text) == bytes.size(),
                   "the measured length of decoded text is that of its bytes");

  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * 2);
  encoded.clear();
  hankaku::EncodeName(units, encoded);
  hankaku::Require(hankaku::EncodedNameLength(units) == encoded.size(),
                   "the measured length of any text is that of its encoding");
  return 0;
}
