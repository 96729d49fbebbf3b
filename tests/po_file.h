// The catalogs of the messages as the tests read them: the entries of a
// gettext .po or .pot file.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace hankaku {

struct PoEntry {
  std::string msgid;
  std::string msgstr;
  std::vector<std::string> comments;   // "#." lines: the notes for translators
  std::vector<std::string> locations;  // "#:" lines
  bool fuzzy = false;                  // "#, fuzzy"
  bool obsolete = false;               // "#~": kept by msgmerge, no longer in the sources
};

// The entries of the file at `path` in their order, the header (msgid "")
// first; throws std::runtime_error when it cannot be read or is not a .po
// file as the tests know them (no msgctxt, no plurals).
std::vector<PoEntry> ReadPoFile(const std::string& path);

// The translations of a catalog by their English text, the header left out.
class Catalog {
 public:
  explicit Catalog(const std::vector<PoEntry>& entries);
  // The translation of `english`; throws std::out_of_range when the catalog
  // has none, so that a test never compares with a text it made up.
  const std::string& Translate(const std::string& english) const;

 private:
  std::map<std::string, std::string> translations_;
};

// `format` with {1} replaced by the first of `values`, and so on: what
// hankaku-cli makes of a message, done here apart from its code.
std::string Filled(std::string format, const std::vector<std::string>& values);

}  // namespace hankaku
