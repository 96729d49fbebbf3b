#include "packaging/japanese_line_breaks.h"

#include <cstdint>
#include <vector>

namespace hankaku {
namespace {

// The characters of a line, each with its bytes.
struct Character {
  char32_t code;
  std::string_view bytes;
};

std::optional<std::vector<Character>> Decoded(std::string_view line) {
  std::vector<Character> characters;
  for (size_t at = 0; at < line.size();) {
    const auto lead = static_cast<uint8_t>(line[at]);
    const size_t length = lead < 0x80    ? 1
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC2 ? 2
                                         : 0;
    if (length == 0 || at + length > line.size()) return std::nullopt;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
      const auto next = static_cast<uint8_t>(line[at + i]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = code << 6 | (next & 0x3F);
    }
    characters.push_back({code, line.substr(at, length)});
    at += length;
  }
  return characters;
}

// Kana, ideographs, Japanese punctuation and the full-width forms.
bool IsJapanese(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF01 && c <= 0xFF9F);
}

// Kinsoku: what may not begin a line (closing brackets, punctuation, small
// kana, the prolonged sound mark) and what may not end one (opening brackets).
bool NeverBegins(char32_t c) {
  return std::u32string_view(
             U"、。，．・：；？！）」』】〕〉》］｝ー～々ゝゞヽヾ"
             U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ゛゜"
             U"､｡｣ｧｨｩｪｫｯｬｭｮｰﾞﾟ")
             .find(c) != std::u32string_view::npos;
}
bool NeverEnds(char32_t c) {
  return std::u32string_view(U"（「『【〔〈《［｛｢").find(c) != std::u32string_view::npos;
}

// The punctuation after which a line may break whatever follows, as before
// an opening bracket whatever precedes.
bool EndsAClause(char32_t c) {
  return std::u32string_view(U"、。，．：；？！）」』】〕〉》］｝､｡｣").find(c) !=
         std::u32string_view::npos;
}

bool MayBreakBetween(char32_t before, char32_t after) {
  if (before == ' ' || after == ' ' || NeverEnds(before) || NeverBegins(after)) return false;
  return (IsJapanese(before) && IsJapanese(after)) || EndsAClause(before) || NeverEnds(after);
}

// Whether the line end between two lines of text is no space: after a
// clause's punctuation, and between two Japanese characters.
bool JoinsWithoutSpace(char32_t last, char32_t first) {
  return IsJapanese(last) && (EndsAClause(last) || IsJapanese(first));
}

bool IsText(std::string_view line) { return !line.empty() && line[0] != '.' && line[0] != '\''; }

bool KeptAsIs(std::string_view line) {
  for (std::string_view kept : {".TH", ".SH", ".SS", ".\\\"", "'\\\""}) {
    if (line.starts_with(kept)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> WithJapaneseLineBreaks(std::string_view page) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < page.size();) {
    const size_t end = page.find('\n', at);
    lines.push_back(page.substr(at, end == std::string_view::npos ? end : end - at));
    at = end == std::string_view::npos ? page.size() : end + 1;
  }
  std::vector<std::vector<Character>> decoded;
  for (std::string_view line : lines) {
    std::optional<std::vector<Character>> characters = Decoded(line);
    if (!characters) return std::nullopt;
    decoded.push_back(std::move(*characters));
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<Character>& line = decoded[i];
    if (KeptAsIs(lines[i])) {
      out.append(lines[i]);
    } else {
      for (size_t c = 0; c < line.size(); ++c) {
        if (c > 0 && MayBreakBetween(line[c - 1].code, line[c].code)) out += "\\:";
        out.append(line[c].bytes);
      }
      // Two lines of text joined without the space of their line end.
      if (i + 1 < lines.size() && IsText(lines[i]) && IsText(lines[i + 1]) && !line.empty() &&
          !decoded[i + 1].empty() &&
          JoinsWithoutSpace(line.back().code, decoded[i + 1].front().code)) {
        out += "\\c";
      }
    }
    if (i + 1 < lines.size() || page.ends_with('\n')) out += '\n';
  }
  return out;
}

}  // namespace hankaku
