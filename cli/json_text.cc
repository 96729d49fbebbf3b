/*
 * Builds JSON text piece by piece at the end of a buffer the caller owns, so that an object grows
 * through a chain of calls. Nothing but the buffer's last unit records where the object stands:
 * the key writer reads it to choose the comma, so each value has to follow its key before the next
 * key is appended. A path takes one of two ways, escaped as a string or turned back into bytes and
 * written in base64.
 */
#include "cli/json_text.h"

#include <algorithm>
#include <iterator>

#include "cli/cli_reporter.h"
#include "engine/utf8_names.h"

namespace hankaku {
namespace {

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A lone surrogate that decoding made of a byte that is not UTF-8.
bool HoldsByte(std::u16string_view path) {
  // Valid pairs are stepped over whole, since their low half may fall in the byte range too: D83D
  // DC80 is one character, not the byte 80.
  for (size_t at = 0; at < path.size(); ++at) {
    const char16_t unit = path[at];
    if (IsHigh(unit) && at + 1 < path.size() && IsLow(path[at + 1])) {
      ++at;
    } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
      return true;
    }
  }
  return false;
}

void AppendEscape(char16_t unit, std::u16string& out) {
  constexpr char16_t kHex[] = u"0123456789abcdef";
  out.append(u"\\u");
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(unit >> shift) & 0xF]);
}

void AppendBase64(std::string_view bytes, std::u16string& out) {
  constexpr char16_t kDigits[] =
      u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t at = 0; at < bytes.size(); at += 3) {
    const size_t left = bytes.size() - at;
    // The casts through unsigned char keep bytes from 80 up from being sign-extended where char is
    // signed; the first digit's index is not masked, so a group must stay within 24 bits. One byte
    // 61 left over gives 610000, digits 24 and 16, then padding: "YQ==".
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 16;
    if (left > 1) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[at + 2]);
    out.push_back(kDigits[group >> 18]);
    out.push_back(kDigits[(group >> 12) & 63]);
    out.push_back(left > 1 ? kDigits[(group >> 6) & 63] : u'=');
    out.push_back(left > 2 ? kDigits[group & 63] : u'=');
  }
}

// The characters JSON names an escape for.
struct NamedEscape {
  char16_t unit;
  std::u16string_view escape;
};
constexpr NamedEscape kNamedEscapes[] = {{u'"', u"\\\""}, {u'\\', u"\\\\"}, {u'\b', u"\\b"},
                                         {u'\f', u"\\f"}, {u'\n', u"\\n"},  {u'\r', u"\\r"},
                                         {u'\t', u"\\t"}};

// The string's text between its quotes.
void AppendEscaped(std::u16string_view text, std::u16string& out) {
  for (size_t at = 0; at < text.size(); ++at) {
    const char16_t unit = text[at];
    const auto named = std::find_if(std::begin(kNamedEscapes), std::end(kNamedEscapes),
                                    [unit](const NamedEscape& e) { return e.unit == unit; });
    if (named != std::end(kNamedEscapes)) {
      out.append(named->escape);
    } else if (IsHigh(unit) && at + 1 < text.size() && IsLow(text[at + 1])) {
      // The step past the high half happens here, the one past the low half in the loop.
      out.append(text.substr(at++, 2));
    } else if (IsSurrogate(unit) || IsShownEscaped(unit)) {
      AppendEscape(unit, out);
    } else {
      out.push_back(unit);
    }
  }
}

}  // namespace

void AppendJsonPath(std::u16string_view path, LoneSurrogates surrogates, std::u16string& out) {
  if (surrogates == LoneSurrogates::kAreBytes && HoldsByte(path)) {
    std::string bytes;
    EncodeName(path, bytes);
    out.append(u"{\"bytes\":\"");
    AppendBase64(bytes, out);
    out.append(u"\"}");
    return;
  }
  AppendJsonString(path, out);
}

void AppendJsonString(std::u16string_view text, std::u16string& out) {
  out.push_back(u'"');
  AppendEscaped(text, out);
  out.push_back(u'"');
}

void AppendJsonKey(std::u16string_view key, std::u16string& out) {
  // An empty buffer gets no comma either. After {"a":1 the last unit is 1, so the key b adds ,"b":
  // to it.
  if (!out.empty() && out.back() != u'{') out.push_back(u',');
  AppendJsonString(key, out);
  out.push_back(u':');
}

void AppendJsonNumber(std::u16string_view key, uint64_t value, std::u16string& out) {
  AppendJsonKey(key, out);
  AppendNumber(value, out);
}

void AppendJsonBool(std::u16string_view key, bool value, std::u16string& out) {
  AppendJsonKey(key, out);
  out.append(value ? u"true" : u"false");
}

}  // namespace hankaku
