#include "engine/journal_format.h"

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

void AppendByteEscape(unsigned byte, std::string& out) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

void AppendUnitEscape(unsigned unit, std::string& out) {
  out += "\\u{";
  bool digits = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const unsigned digit = (unit >> shift) & 15;
    if (digit == 0 && !digits && shift > 0) continue;
    digits = true;
    out += kHex[digit];
  }
  out += '}';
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
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit == u'\\') {
      out += "\\\\";
    } else if (unit == u'\t') {
      out += "\\t";
    } else if (unit == u'\n') {
      out += "\\n";
    } else if (unit < 0x20 || unit == 0x7F) {
      AppendByteEscape(unit, out);
    } else if (unit < 0x7F) {
      out += static_cast<char>(unit);
    } else if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1])) {
      EncodeName(text.substr(i, 2), out);
      ++i;
    } else if (IsRawByte(unit)) {
      AppendByteEscape(unit - 0xDC00, out);
    } else if (IsHigh(unit) || IsLow(unit) || IsInvisible(unit)) {
      AppendUnitEscape(unit, out);
    } else {
      EncodeName(text.substr(i, 1), out);
    }
  }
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
  uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

void EndRecord(std::string& out, size_t start) {
  const uint64_t sum = RecordSum(std::string_view(out).substr(start));
  out += kSumTag;
  for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(sum >> shift) & 15];
  out += '\n';
}

}  // namespace hankaku
