/*
 * Reads a .po file line by line into entries, makes a lookup from English to translation out of
 * them, and fills numbered placeholders in a message. ReadPoFile gathers one entry at a time and
 * hands quoted text to Unquoted; what neither knows throws, with the path and the line in the
 * message. A Catalog is then built from the finished entries and copies the texts it needs.
 */
#include "tests/po_file.h"

#include <fstream>
#include <stdexcept>

namespace hankaku {
namespace {

// The text of a quoted line ("...", escapes undone).
std::string Unquoted(const std::string& line, const std::string& path) {
  if (line.size() < 2 || line.front() != '"' || line.back() != '"') {
    throw std::runtime_error(path + ": not a quoted text: " + line);
  }
  std::string text;
  for (size_t at = 1; at + 1 < line.size(); ++at) {
    if (line[at] != '\\') {
      text += line[at];
      continue;
    }
    switch (line[++at]) {
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      case '"':
      case '\\':
        text += line[at];
        break;
      default:
        throw std::runtime_error(path + ": an escape the tests do not know: " + line);
    }
  }
  return text;
}

}  // namespace

std::vector<PoEntry> ReadPoFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<PoEntry> entries;
  PoEntry entry;
  std::string* text = nullptr;  // what a quoted line continues
  bool started = false;         // whether `entry` holds anything yet
  // Stores the entry gathered so far and starts an empty one. Because of `started`, several blank
  // lines in a row add nothing; `text` is cleared so that a stray quoted line cannot continue a
  // finished entry.
  const auto finish = [&] {
    if (started) entries.push_back(std::move(entry));
    entry = PoEntry();
    text = nullptr;
    started = false;
  };
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("#~")) {
      // An obsolete entry: its lines are those of an entry behind "#~ ".
      entry.obsolete = true;
      started = true;
      // `#~ msgid "a"` becomes `msgid "a"` and goes through the branches below like a live line. A
      // bare "#~" is skipped, as the empty rest would otherwise end the entry.
      line = line.substr(line.size() > 2 && line[2] == ' ' ? 3 : 2);
      if (line.empty() || line[0] == '|') continue;
    }
    if (line.empty()) {
      finish();
    } else if (line.starts_with("#.")) {
      // Notes stand before their msgid, so once a msgid has been read, a note belongs to the next
      // entry, even without a blank line between.
      if (text != nullptr) finish();
      entry.comments.push_back(line.substr(line.size() > 2 ? 3 : 2));
      started = true;
    } else if (line.starts_with("#:")) {
      if (text != nullptr) finish();
      entry.locations.push_back(line.substr(3));
      started = true;
    } else if (line.starts_with("#,")) {
      if (text != nullptr) finish();
      entry.fuzzy = line.find("fuzzy") != std::string::npos;
      started = true;
    } else if (line.starts_with("#")) {
      // A translator's own comment, or the previous text of a fuzzy entry.
    } else if (line.starts_with("msgid ")) {
      if (text != nullptr) finish();
      entry.msgid = Unquoted(line.substr(6), path);
      text = &entry.msgid;
      started = true;
    } else if (line.starts_with("msgstr ") && text == &entry.msgid) {
      entry.msgstr = Unquoted(line.substr(7), path);
      text = &entry.msgstr;
    } else if (line.starts_with("\"") && text != nullptr) {
      *text += Unquoted(line, path);
    } else {
      // msgctxt, msgid_plural and msgstr[0] end here, as does a msgstr that does not follow a
      // msgid.
      throw std::runtime_error(path + ": a line the tests do not know: " + line);
    }
  }
  // The last entry may have no blank line after it.
  finish();
  return entries;
}

Catalog::Catalog(const std::vector<PoEntry>& entries) {
  for (const PoEntry& entry : entries) {
    // The header is the entry with the empty msgid. Of entries with the same msgid, the last one
    // counts.
    if (!entry.msgid.empty() && !entry.obsolete) translations_[entry.msgid] = entry.msgstr;
  }
}

const std::string& Catalog::Translate(const std::string& english) const {
  const auto found = translations_.find(english);
  if (found == translations_.end()) throw std::out_of_range("no translation of: " + english);
  return found->second;
}

std::string Filled(std::string format, const std::vector<std::string>& values) {
  std::string text;
  for (size_t at = 0; at < format.size(); ++at) {
    const char digit = at + 2 < format.size() && format[at] == '{' && format[at + 2] == '}'
                           ? format[at + 1]
                           : '\0';
    // With two values, {1} and {2} are replaced, while {0} and {3} are copied as they stand.
    // Inserted values are not searched for placeholders.
    if (digit >= '1' && digit <= '9' && static_cast<size_t>(digit - '1') < values.size()) {
      text += values[digit - '1'];
      at += 2;
    } else {
      text += format[at];
    }
  }
  return text;
}

}  // namespace hankaku
