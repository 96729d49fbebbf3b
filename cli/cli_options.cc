#include "cli/cli_options.h"

namespace hankaku {

const char kUsageLine[] = "Usage: hankaku-cli [OPTION]... FOLDER\n";

const char kHelp[] =
    "\n"
    "Renames every file and folder beneath FOLDER whose name holds full-width\n"
    "ASCII forms or the ideographic space to their half-width forms, each\n"
    "folder's contents before the folder; FOLDER keeps its own name. Nothing is\n"
    "ever replaced: an item whose new name is taken keeps its old name.\n"
    "With --nfc and --kana a name is composed first, then its katakana widened,\n"
    "then its full-width ASCII converted, and it is renamed once, to the result.\n"
    "\n"
    "Prints each new path on standard output, in renaming order; failures and a\n"
    "summary go to standard error.\n"
    "\n"
    "  --dry-run  change nothing; print what a real run would print and report\n"
    "             the renames that would fail\n"
    "  --quiet    do not print the new paths\n"
    "  --kana     also turn half-width katakana and punctuation to full width\n"
    "             (ｶﾞｲﾄﾞ to ガイド); ﾞ or ﾟ joins the kana before it where it has\n"
    "             a voiced form, and is the spacing ゛ or ゜ elsewhere\n"
    "  --nfc      also compose decomposed names to Unicode NFC (か and a combining\n"
    "             voiced mark to が, e and a combining acute to é); CJK\n"
    "             compatibility ideographs stay as they are\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 when every rename succeeded (or there was nothing to do),\n"
    "1 when a rename failed or an item was skipped, 2 for a usage error or a\n"
    "FOLDER that cannot be read.\n";

ParsedArguments ParseArguments(std::span<const std::u16string> arguments) {
  ParsedArguments parsed;
  bool folder_given = false;
  bool options_ended = false;
  for (const std::u16string& argument : arguments) {
    if (!options_ended && argument.starts_with(u"-") && argument != u"-") {
      if (argument == u"--") {
        options_ended = true;
      } else if (argument == u"--dry-run") {
        parsed.options.dry_run = true;
      } else if (argument == u"--quiet") {
        parsed.options.quiet = true;
      } else if (argument == u"--kana") {
        parsed.options.kana = true;
      } else if (argument == u"--nfc") {
        parsed.options.nfc = true;
      } else if (argument == u"--help") {
        parsed.options.help = true;
      } else if (argument == u"--version") {
        parsed.options.version = true;
      } else {
        parsed.error = u"unknown option '" + argument + u"'";
        return parsed;
      }
    } else if (folder_given) {
      parsed.error = u"more than one FOLDER";
      return parsed;
    } else {
      parsed.options.folder = argument;
      folder_given = true;
    }
  }
  if (parsed.options.help || parsed.options.version) return parsed;
  if (!folder_given) {
    parsed.error = u"no FOLDER given";
  } else if (parsed.options.folder.empty()) {
    parsed.error = u"FOLDER is empty";
  }
  return parsed;
}

std::u16string TrimTrailingSeparators(std::u16string folder, char16_t separator) {
  while (folder.size() > 1 && folder.back() == separator) folder.pop_back();
  return folder;
}

}  // namespace hankaku
