#include "cli/pastable_command.h"

#include "cli/localized.h"
#include "cli/shown_text.h"
#include "engine/utf8_names.h"

namespace hankaku {
namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Whether the unit at `at` of `text` goes into $'...' rather than '...'.
// A valid surrogate pair is printable; a lone surrogate stands for a byte.
bool NeedsEscape(std::u16string_view text, size_t at) {
  const char16_t unit = text[at];
  if (IsHighSurrogate(unit)) return at + 1 == text.size() || !IsLowSurrogate(text[at + 1]);
  if (IsLowSurrogate(unit)) return at == 0 || !IsHighSurrogate(text[at - 1]);
  return IsShownEscaped(unit);
}

// The bytes of `units` (a lone surrogate U+DC80..U+DCFF is the byte it
// stands for) as the inside of $'...'.
void AppendEscapedBytes(std::u16string_view units, std::u16string& out) {
  std::string bytes;
  EncodeName(units, bytes);
  constexpr char16_t kDigits[] = u"0123456789abcdef";
  for (const char byte : bytes) {
    if (byte == '\n') {
      out += u"\\n";
    } else if (byte == '\t') {
      out += u"\\t";
    } else if (byte == '\r') {
      out += u"\\r";
    } else {
      const auto value = static_cast<unsigned char>(byte);
      out += u"\\x";
      out.push_back(kDigits[value >> 4]);
      out.push_back(kDigits[value & 0xF]);
    }
  }
}

// Whether PowerShell would read `folder` in double quotes as other text: $
// and ` are special there, and it takes typographic double quotes for ".
bool ExpandedByPowerShell(std::u16string_view folder) {
  return folder.find_first_of(u"$`\u201C\u201D\u201E") != std::u16string_view::npos;
}

// `folder` in double quotes, the backslashes before the closing one doubled
// for the C runtime's splitting ("S:\\" is S:\, where "S:\" would be S:).
// Windows names hold no double quote, so only those at the end come before
// one.
std::u16string DoubleQuoted(std::u16string_view folder) {
  std::u16string word = u"\"";
  word.append(folder);
  for (size_t at = folder.size(); at > 0 && folder[at - 1] == u'\\'; --at) word.push_back(u'\\');
  word.push_back(u'"');
  return word;
}

}  // namespace

std::u16string PosixShellWord(std::u16string_view folder) {
  std::u16string word;
  size_t at = 0;
  while (at < folder.size()) {
    size_t end = at;
    const bool escaped = NeedsEscape(folder, at);
    while (end < folder.size() && NeedsEscape(folder, end) == escaped) ++end;
    const std::u16string_view run = folder.substr(at, end - at);
    if (escaped) {
      word += u"$'";
      AppendEscapedBytes(run, word);
      word += u"'";
    } else {
      word += u"'";
      for (const char16_t unit : run) {
        if (unit == u'\'') {
          word += u"'\\''";
        } else {
          word.push_back(unit);
        }
      }
      word += u"'";
    }
    at = end;
  }
  return word.empty() ? u"''" : word;
}

std::u16string CmdWord(std::u16string_view folder) {
  // cmd expands %NAME% even in quotes, but no variable's name holds a
  // quote: each % stands between quotes closed and opened again, which the
  // C runtime joins into one word.
  std::u16string word = u"\"";
  size_t backslashes = 0;  // at the end of `word`, to double before a quote
  const auto close_quote = [&word, &backslashes] {
    word.append(backslashes, u'\\');
    word.push_back(u'"');
  };
  for (const char16_t unit : folder) {
    if (unit == u'%') {
      close_quote();
      word += u"%\"";
    } else {
      word.push_back(unit);
    }
    backslashes = unit == u'\\' ? backslashes + 1 : 0;
  }
  close_quote();
  return word;
}

std::u16string PowerShellWord(std::u16string_view folder) {
  std::u16string word = u"'";
  for (const char16_t unit : folder) {
    word.push_back(unit);
    if (std::u16string_view(u"'\u2018\u2019\u201A\u201B").find(unit) != std::u16string_view::npos) {
      word.push_back(unit);
    }
  }
  word.push_back(u'\'');
  return word;
}

std::u16string PastableCommand(std::u16string_view options, std::u16string_view folder,
                               char16_t separator) {
  std::u16string command = u"hankaku-cli ";
  if (!options.empty()) command.append(options).push_back(u' ');
  if (separator != u'\\') return command + PosixShellWord(folder);
  const std::u16string for_cmd = command + CmdWord(folder);
  const std::u16string for_powershell =
      command + (ExpandedByPowerShell(folder) ? PowerShellWord(folder) : DoubleQuoted(folder));
  if (for_cmd == for_powershell) return for_cmd;
  // TRANSLATORS: one command as it is pasted into cmd, then into PowerShell.
  return Localized("{1} (cmd), {2} (PowerShell)", {for_cmd, for_powershell});
}

}  // namespace hankaku
