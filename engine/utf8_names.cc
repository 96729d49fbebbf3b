#include "engine/utf8_names.h"

#include <cstdint>

namespace hankaku {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // + byte 0x80..0xFF

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at the start of `bytes` and its code
// point, or 0 when it is not one (overlong forms, surrogates and values past
// U+10FFFF are invalid).
size_t ReadSequence(std::string_view bytes, char32_t& code_point) {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  size_t length;
  uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  const auto second = static_cast<uint8_t>(bytes[1]);
  if (second < low || second > high) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    if (!IsContinuation(byte)) return 0;
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  return length;
}

// Writes the UTF-8 form of `code_point` at `out` and returns the end.
[[gnu::always_inline]] inline char* WriteUtf8(char32_t code_point, char* out) {
  if (code_point < 0x80) {
    *out++ = static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code_point >> 6));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code_point >> 12));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code_point >> 18));
    *out++ = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

}  // namespace

// Both directions size the output for the worst case first and write
// through a pointer: names are converted for every item of a run.

void DecodeName(std::string_view bytes, std::u16string& out) {
  const size_t start = out.size();
  out.resize(start + bytes.size());  // never more units than bytes
  char16_t* next = out.data() + start;
  while (!bytes.empty()) {
    const auto lead = static_cast<uint8_t>(bytes[0]);
    if (lead < 0x80) {
      *next++ = lead;
      bytes.remove_prefix(1);
      continue;
    }
    // Kana, kanji and the full-width forms: three bytes whose second byte
    // needs no range check beyond being a continuation.
    if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && bytes.size() >= 3 &&
        IsContinuation(static_cast<uint8_t>(bytes[1])) &&
        IsContinuation(static_cast<uint8_t>(bytes[2]))) {
      *next++ =
          static_cast<char16_t>((lead & 0x0F) << 12 | (bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F));
      bytes.remove_prefix(3);
      continue;
    }
    char32_t code_point;
    const size_t length = ReadSequence(bytes, code_point);
    if (length == 0) {
      *next++ = static_cast<char16_t>(kEscapeBase + static_cast<uint8_t>(bytes[0]));
      bytes.remove_prefix(1);
      continue;
    }
    if (code_point < 0x10000) {
      *next++ = static_cast<char16_t>(code_point);
    } else {
      code_point -= 0x10000;
      *next++ = static_cast<char16_t>(0xD800 + (code_point >> 10));
      *next++ = static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
    }
    bytes.remove_prefix(length);
  }
  out.resize(next - out.data());
}

void EncodeName(std::u16string_view text, std::string& out) {
  const size_t start = out.size();
  out.resize(start + 3 * text.size());  // a unit takes at most three bytes
  char* next = out.data() + start;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      *next++ = static_cast<char>(unit);
    } else if (unit < 0xD800 || unit > 0xDFFF) {
      next = WriteUtf8(unit, next);
    } else if (unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      next = WriteUtf8(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00), next);
      ++i;
    } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
      *next++ = static_cast<char>(unit - kEscapeBase);
    } else {
      next = WriteUtf8(unit, next);
    }
  }
  out.resize(next - out.data());
}

size_t EncodedNameLength(std::u16string_view text) {
  size_t length = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      length += 1;
    } else if (unit < 0x800) {
      length += 2;
    } else if (unit <= 0xDBFF && unit >= 0xD800 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      length += 4;
      ++i;
    } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
      length += 1;
    } else {
      length += 3;
    }
  }
  return length;
}

}  // namespace hankaku
