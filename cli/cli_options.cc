#include "cli/cli_options.h"

namespace hankaku {

const char kUsageLine[] =
    "Usage: hankaku-cli [--dry-run] [--quiet] [--no-journal] FOLDER\n"
    "       hankaku-cli --undo [--dry-run] [--quiet] FOLDER\n";

const char kHelp[] =
    "\n"
    "Renames every file and folder beneath FOLDER whose name holds full-width\n"
    "ASCII forms or the ideographic space to their half-width forms, each\n"
    "folder's contents before the folder; FOLDER keeps its own name. Nothing is\n"
    "ever replaced: an item whose new name is taken keeps its old name.\n"
    "\n"
    "Prints each new path on standard output, in renaming order; failures and a\n"
    "summary go to standard error.\n"
    "\n"
    "  --dry-run  change nothing; print what a real run would print and report\n"
    "             the renames that would fail\n"
    "  --quiet    do not print the new paths\n"
    "  --undo     take back the newest run on FOLDER not yet taken back: print\n"
    "             each restored path; an item whose new name is gone or whose\n"
    "             old name is taken is reported and left alone\n"
    "  --no-journal  rename without keeping a journal (no --undo of the run)\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 when every rename succeeded (or there was nothing to do),\n"
    "1 when a rename failed or an item was skipped (for --undo: an item was\n"
    "not restored), 2 for a usage error, a FOLDER that cannot be read, a\n"
    "journal that cannot be kept or read, or --undo with no run left to take\n"
    "back.\n"
    "\n"
    "Each run that renames something keeps a journal of its renames, written\n"
    "before they are made, in $XDG_STATE_HOME/hankaku (~/.local/state/hankaku\n"
    "when XDG_STATE_HOME is unset; %LOCALAPPDATA%\\hankaku on Windows). A\n"
    "journal is removed once its run is taken back, or kept as run-N.undone\n"
    "when some items could not be restored; only the newest 20 journals of\n"
    "each FOLDER are kept. A run refuses to start when the journal cannot be\n"
    "kept, unless --no-journal is given.\n";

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
      } else if (argument == u"--undo") {
        parsed.options.undo = true;
      } else if (argument == u"--no-journal") {
        parsed.options.no_journal = true;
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
  } else if (parsed.options.undo && parsed.options.no_journal) {
    parsed.error = u"--no-journal is for a run, not for --undo";
  }
  return parsed;
}

std::u16string TrimTrailingSeparators(std::u16string folder, char16_t separator) {
  while (folder.size() > 1 && folder.back() == separator) folder.pop_back();
  return folder;
}

}  // namespace hankaku
