#include "tests/po_catalog.h"

#include <sstream>

namespace hankaku {
namespace {

// The value of `c` as a digit in `base` (8 or 16), or -1.
int DigitValue(char c, int base) {
  const int value = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
  return value < base ? value : -1;
}

// The value of the escape that starts at quoted[at], a backslash, moving
// `at` to its last character; nullopt for one gettext does not read. Octal
// escapes take up to three digits and hexadecimal ones every digit, as in C.
std::optional<char> Escaped(std::string_view quoted, size_t& at) {
  constexpr std::string_view kSimple = "n\nt\tr\rb\bf\fv\va\a\\\\\"\"";
  const char first = quoted[++at];
  if (const size_t found = kSimple.find(first); found != std::string_view::npos && found % 2 == 0) {
    return kSimple[found + 1];
  }
  const bool hex = first == 'x';
  const int base = hex ? 16 : 8;
  const size_t more_digits = hex ? quoted.size() : 2;
  const bool has_digit = at + 1 < quoted.size() && DigitValue(quoted[at + 1], base) >= 0;
  if (hex ? !has_digit : DigitValue(first, 8) < 0) return std::nullopt;
  int value = hex ? 0 : first - '0';
  for (size_t digits = 0;
       digits < more_digits && at + 1 < quoted.size() && DigitValue(quoted[at + 1], base) >= 0;
       ++digits) {
    value = value * base + DigitValue(quoted[++at], base);
  }
  return static_cast<char>(value);
}

// The text of one quoted .po string, its escapes read; nullopt if it is not
// one.
std::optional<std::string> Unquoted(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  quoted.remove_suffix(1);  // so that an escape cannot take the closing quote
  std::string text;
  for (size_t at = 1; at < quoted.size(); ++at) {
    if (quoted[at] == '"' || (quoted[at] == '\\' && at + 1 == quoted.size())) return std::nullopt;
    const std::optional<char> c = quoted[at] == '\\' ? Escaped(quoted, at) : quoted[at];
    if (!c) return std::nullopt;
    text += *c;
  }
  return text;
}

}  // namespace

std::optional<std::vector<PoEntry>> ReadPoEntries(std::string_view po) {
  std::vector<PoEntry> entries;
  PoEntry entry;
  bool started = false;  // whether `entry` holds a line yet
  bool has_str = false;  // whether its msgstr was given
  std::string* field = nullptr;
  std::string discarded;  // a context's text, and the plural forms
  const auto finish = [&] {
    if (started) entries.push_back(std::move(entry));
    entry = PoEntry{};
    started = has_str = false;
    field = nullptr;
  };
  std::istringstream lines{std::string(po)};
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The lines of an obsolete entry are an entry's lines behind "#~ ".
    const bool obsolete = line.starts_with("#~");
    if (obsolete) {
      line.erase(0, line.size() > 2 && line[2] == ' ' ? 3 : 2);
      if (line.starts_with("|")) continue;  // the text before, of a fuzzy entry
    }
    if (line.empty() || line.starts_with("#")) {
      if (has_str) finish();
      if (line.starts_with("#,") && line.find("fuzzy") != std::string::npos) entry.fuzzy = true;
      if (line.starts_with("#.")) entry.comments.push_back(line.substr(line.size() > 2 ? 3 : 2));
      started = started || line.starts_with("#,") || line.starts_with("#.");
      continue;
    }
    const size_t space = line.find(' ');
    const std::string keyword = line.starts_with("\"") ? "" : line.substr(0, space);
    const std::optional<std::string> text = Unquoted(
        keyword.empty() ? std::string_view(line) : std::string_view(line).substr(space + 1));
    if (!text) return std::nullopt;
    if ((keyword == "msgid" || keyword == "msgctxt") && has_str) finish();
    started = true;
    entry.obsolete = entry.obsolete || obsolete;
    if (keyword == "msgctxt") {
      entry.has_context = true;
      field = &discarded;
    } else if (keyword == "msgid") {
      field = &entry.msgid;
    } else if (keyword == "msgstr" || keyword == "msgstr[0]") {
      has_str = true;
      field = &entry.msgstr;
    } else if (keyword.starts_with("msgid_plural") || keyword.starts_with("msgstr[")) {
      field = &discarded;
    } else if (!keyword.empty() || field == nullptr) {
      return std::nullopt;
    }
    *field += *text;
  }
  finish();
  return entries;
}

std::optional<std::map<std::string, std::string>> ReadPoCatalog(std::string_view po) {
  const std::optional<std::vector<PoEntry>> entries = ReadPoEntries(po);
  if (!entries) return std::nullopt;
  std::map<std::string, std::string> catalog;
  for (const PoEntry& entry : *entries) {
    if (!entry.msgid.empty() && !entry.msgstr.empty() && !entry.fuzzy && !entry.has_context &&
        !entry.obsolete) {
      catalog[entry.msgid] = entry.msgstr;
    }
  }
  return catalog;
}

std::string Filled(std::string text, std::initializer_list<std::string_view> values) {
  std::string filled;
  for (size_t at = 0; at < text.size(); ++at) {
    const size_t number = at + 2 < text.size() && text[at] == '{' && text[at + 2] == '}'
                              ? static_cast<size_t>(text[at + 1] - '1')
                              : values.size();
    if (number < values.size()) {
      filled += values.begin()[number];
      at += 2;
    } else {
      filled += text[at];
    }
  }
  return filled;
}

}  // namespace hankaku
