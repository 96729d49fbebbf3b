// The name codec on any bytes: decoding and then encoding gives back exactly
// the bytes, so no name on disk is ever changed by passing through the
// engine's UTF-16 form.
#include <cstddef>
#include <cstdint>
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
  return 0;
}
