#include "engine/journal_format.h"

#include <bit>
#include <cstring>

#include "engine/utf8_names.h"

namespace hankaku {
namespace {

constexpr char kHex[] = "0123456789abcdef";

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsRawByte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// Characters that print nothing or move text about: C1 controls, line and
// paragraph separators, the byte-order mark, directional formatting.
bool IsInvisible(char16_t unit) {
  return (unit >= 0x80 && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029 || unit == 0xFEFF ||
         unit == 0x200E || unit == 0x200F || (unit >= 0x202A && unit <= 0x202E) ||
         (unit >= 0x2066 && unit <= 0x2069);
}

// The escapes write through a pointer into room made beforehand: a journal
// is mostly names, and a size check per byte would cost more than the rest.

// UTF-8 of a code point that needs no escape.
char* PutUtf8(char32_t point, char* out) {
  if (point < 0x800) {
    *out++ = static_cast<char>(0xC0 | (point >> 6));
  } else if (point < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (point >> 12));
    *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (point >> 18));
    *out++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
  }
  *out++ = static_cast<char>(0x80 | (point & 0x3F));
  return out;
}

char* PutByteEscape(unsigned byte, char* out) {
  *out++ = '\\';
  *out++ = 'x';
  *out++ = kHex[byte >> 4];
  *out++ = kHex[byte & 15];
  return out;
}

char* PutUnitEscape(unsigned unit, char* out) {
  *out++ = '\\';
  *out++ = 'u';
  *out++ = '{';
  bool digits = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const unsigned digit = (unit >> shift) & 15;
    if (digit == 0 && !digits && shift > 0) continue;
    digits = true;
    *out++ = kHex[digit];
  }
  *out++ = '}';
  return out;
}

char* PutPair(char first, char second, char* out) {
  *out++ = first;
  *out++ = second;
  return out;
}

// The eight bytes at `at` as a little-endian number, whatever the machine's
// order: one load where the machine's is little-endian, not eight.
uint64_t LittleEndianWord(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The UTF-8 of a unit of most names (CJK, kana, the full-width forms), and
// the most that any unit takes escaped ("\u{dfff}").
constexpr size_t kMostBytesPerUnit = 3;
constexpr size_t kMaxEscapedBytesPerUnit = 8;

// Writes the unit at `text[i]` that is neither printable ASCII, the space,
// nor CJK, kana or a full-width form, and moves `i` past a surrogate pair.
char* PutOther(std::u16string_view text, size_t& i, char* at) {
  const char16_t unit = text[i];
  if (unit == u'\\') return PutPair('\\', '\\', at);
  if (unit == u'\t') return PutPair('\\', 't', at);
  if (unit == u'\n') return PutPair('\\', 'n', at);
  if (unit < 0x20 || unit == 0x7F) return PutByteEscape(unit, at);
  if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1])) {
    ++i;
    return PutUtf8(0x10000 + ((unit - 0xD800) << 10) + (text[i] - 0xDC00), at);
  }
  if (IsRawByte(unit)) return PutByteEscape(unit - 0xDC00, at);
  if (IsHigh(unit) || IsLow(unit) || IsInvisible(unit)) return PutUnitEscape(unit, at);
  return PutUtf8(unit, at);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes literal UTF-8 text, refusing what is not strictly UTF-8 or what
// the writer would have escaped.
bool AppendLiteral(std::string_view bytes, std::u16string& out) {
  const size_t start = out.size();
  DecodeName(bytes, out);
  for (size_t i = start; i < out.size(); ++i) {
    const char16_t unit = out[i];
    // DecodeName keeps bytes that are not UTF-8 as U+DC80..U+DCFF.
    if (IsRawByte(unit) || unit < 0x20 || unit == 0x7F || unit == u'\\') return false;
  }
  return true;
}

}  // namespace

void AppendEscaped(std::u16string_view text, std::string& out) {
  // At each unit, the room left is at least three bytes for each unit yet
  // to come: a common unit takes three at most, and a unit escaped gets
  // the most any takes beside its own three.
  const size_t start = out.size();
  out.resize(start + text.size() * kMostBytesPerUnit);
  char* at = out.data() + start;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // Most of a name: printable ASCII and the space, and CJK, kana and the
    // full-width forms, which are printable and never escaped. Written
    // here, the rest apart.
    if (unit >= 0x20 && unit < 0x7F && unit != u'\\') {
      *at++ = static_cast<char>(unit);
    } else if ((unit >= 0x3000 && unit < 0xD800) || (unit >= 0xE000 && unit != 0xFEFF)) {
      *at++ = static_cast<char>(0xE0 | (unit >> 12));
      *at++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      *at++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      const size_t written = static_cast<size_t>(at - out.data());
      out.resize(out.size() + kMaxEscapedBytesPerUnit);
      at = PutOther(text, i, out.data() + written);
    }
  }
  out.resize(static_cast<size_t>(at - out.data()));
}

bool Unescape(std::string_view field, std::u16string& out) {
  out.clear();
  size_t literal = 0;
  for (size_t i = 0; i < field.size();) {
    if (field[i] != '\\') {
      ++i;
      continue;
    }
    if (!AppendLiteral(field.substr(literal, i - literal), out)) return false;
    if (i + 1 >= field.size()) return false;
    const char kind = field[i + 1];
    i += 2;
    if (kind == '\\') {
      out += u'\\';
    } else if (kind == 't') {
      out += u'\t';
    } else if (kind == 'n') {
      out += u'\n';
    } else if (kind == 'x') {
      if (i + 2 > field.size()) return false;
      const int high = HexValue(field[i]), low = HexValue(field[i + 1]);
      if (high < 0 || low < 0) return false;
      const unsigned byte = static_cast<unsigned>(high * 16 + low);
      out += static_cast<char16_t>(byte < 0x80 ? byte : 0xDC00 + byte);
      i += 2;
    } else if (kind == 'u') {
      if (i >= field.size() || field[i] != '{') return false;
      unsigned unit = 0;
      size_t digits = 0;
      for (++i; i < field.size() && field[i] != '}'; ++i, ++digits) {
        const int digit = HexValue(field[i]);
        if (digit < 0 || digits == 4) return false;
        unit = unit * 16 + static_cast<unsigned>(digit);
      }
      if (i >= field.size() || digits == 0) return false;
      ++i;
      out += static_cast<char16_t>(unit);
    } else {
      return false;
    }
    literal = i;
  }
  return AppendLiteral(field.substr(literal), out);
}

uint64_t RecordSum(std::string_view bytes) {
  // Eight bytes a step. Every step and the end are bijections of the sum
  // for a given word, so a change within any one word always changes the
  // sum; the length is in it from the start. Quick beside the writing.
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  uint64_t sum = 0x6A09E667F3BCC908u ^ bytes.size();
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    sum = (sum ^ LittleEndianWord(bytes.data() + at)) * kMultiplier;
    sum ^= sum >> 29;
  }
  uint64_t tail = 0;
  for (size_t i = bytes.size(); i > at; --i)
    tail = tail << 8 | static_cast<unsigned char>(bytes[i - 1]);
  sum = (sum ^ tail) * kMultiplier;
  sum ^= sum >> 32;
  sum *= kMultiplier;
  return sum ^ (sum >> 29);
}

void EndRecord(std::string& out, size_t start) {
  const uint64_t sum = RecordSum(std::string_view(out).substr(start));
  out += kSumTag;
  for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(sum >> shift) & 15];
  out += '\n';
}

}  // namespace hankaku
