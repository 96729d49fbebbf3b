#include "cli/cli_options.h"

#include <string>

namespace hankaku {

const char kUsageLine[] =
    "Usage: hankaku-cli [OPTION]... FOLDER\n"
    "       hankaku-cli --undo [--dry-run] [--quiet] [-0] [-j N] FOLDER\n";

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
    "summary go to standard error. On a terminal, control characters in names\n"
    "are shown escaped (\\n, \\t, \\r, \\xHH, \\u00HH; bytes that are not UTF-8 as\n"
    "\\xHH), and so are invisible characters that reorder or hide text (U+202E\n"
    "and the like, as \\uHHHH), as they always are in messages; to a pipe or a\n"
    "file the names are written as the bytes they are. Commands printed for\n"
    "you to run next can be pasted into a shell as they are.\n"
    "\n"
    "  --dry-run              change nothing; print what a real run would print\n"
    "                         and report the renames that would fail\n"
    "  --quiet                do not print the new paths\n"
    "  -0, --null             end each printed path with NUL, not a line end\n"
    "  -x, --one-file-system  rename folders on other file systems than FOLDER,\n"
    "                         but do not enter them\n"
    "  --kana                 also turn half-width katakana and punctuation to\n"
    "                         full width (ｶﾞｲﾄﾞ to ガイド); ﾞ or ﾟ joins the kana\n"
    "                         before it where it has a voiced form, and is the\n"
    "                         spacing ゛ or ゜ elsewhere\n"
    "  --nfc                  also compose decomposed names to Unicode NFC (か\n"
    "                         and a combining voiced mark to が, e and a\n"
    "                         combining acute to é); CJK compatibility\n"
    "                         ideographs stay as they are\n"
    "  -j, --jobs N           list and rename (with --undo: restore) on N\n"
    "                         threads (default: the processors this process\n"
    "                         may use, at most 12); the output is the same for\n"
    "                         any N\n"
    "  --undo                 take back the newest run on FOLDER not yet taken\n"
    "                         back: print each restored path; an item whose new\n"
    "                         name is gone or whose old name is taken is\n"
    "                         reported and left alone\n"
    "  --no-journal           rename without keeping a journal (no --undo)\n"
    "  --help                 show this help\n"
    "  --version              show the version\n"
    "\n"
    "SIGINT (Ctrl+C), SIGTERM and SIGHUP stop the run after the rename in hand;\n"
    "every rename made is printed. A second one ends it at once.\n"
    "\n"
    "Each run that renames something keeps a journal of its renames, written\n"
    "before they are made, in $XDG_STATE_HOME/hankaku (~/.local/state/hankaku\n"
    "when XDG_STATE_HOME is unset; %LOCALAPPDATA%\\hankaku on Windows). A\n"
    "journal is removed once its run is taken back, or kept as run-N.undone\n"
    "when some items could not be restored; only the newest 20 journals of\n"
    "each FOLDER are kept. A run refuses to start when the journal cannot be\n"
    "kept, unless --no-journal is given.\n"
    "\n"
    "Exit status: 0 when every rename succeeded (or there was nothing to do),\n"
    "1 when a rename failed, an item was skipped or the output could not be\n"
    "written (for --undo: an item was not restored), 2 for a usage error, a\n"
    "FOLDER that cannot be read, a journal that cannot be kept or read, or\n"
    "--undo with no run left to take back, 128 + the signal when a signal\n"
    "stopped the run (130 for Ctrl+C).\n";

namespace {

// A whole number of threads from 1 to kMaxJobs, in decimal digits alone.
bool ParseJobs(std::u16string_view text, unsigned& jobs) {
  if (text.empty() || text.size() > 4) return false;
  unsigned value = 0;
  for (const char16_t unit : text) {
    if (unit < u'0' || unit > u'9') return false;
    value = value * 10 + (unit - u'0');
  }
  if (value == 0 || value > kMaxJobs) return false;
  jobs = value;
  return true;
}

}  // namespace

ParsedArguments ParseArguments(std::span<const std::u16string> arguments) {
  ParsedArguments parsed;
  bool folder_given = false;
  bool options_ended = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string& argument = arguments[i];
    if (!options_ended && argument.starts_with(u"-") && argument != u"-") {
      // --jobs N, --jobs=N, -j N, -jN
      std::u16string_view jobs_text;
      bool jobs_option = true;
      if (argument == u"--jobs" || argument == u"-j") {
        if (i + 1 == arguments.size()) {
          parsed.error = u"option '" + argument + u"' needs a number";
          return parsed;
        }
        jobs_text = arguments[++i];
      } else if (argument.starts_with(u"--jobs=")) {
        jobs_text = std::u16string_view(argument).substr(7);
      } else if (argument.starts_with(u"-j") && !argument.starts_with(u"--")) {
        jobs_text = std::u16string_view(argument).substr(2);
      } else {
        jobs_option = false;
      }
      if (jobs_option) {
        if (!ParseJobs(jobs_text, parsed.options.jobs)) {
          const std::string most = std::to_string(kMaxJobs);
          parsed.error = u"invalid number of jobs '" + std::u16string(jobs_text) +
                         u"': give a whole number from 1 to " +
                         std::u16string(most.begin(), most.end());
          return parsed;
        }
      } else if (argument == u"--") {
        options_ended = true;
      } else if (argument == u"--dry-run") {
        parsed.options.dry_run = true;
      } else if (argument == u"--quiet") {
        parsed.options.quiet = true;
      } else if (argument == u"--undo") {
        parsed.options.undo = true;
      } else if (argument == u"--no-journal") {
        parsed.options.no_journal = true;
      } else if (argument == u"-0" || argument == u"--null") {
        parsed.options.null_ends = true;
      } else if (argument == u"-x" || argument == u"--one-file-system") {
        parsed.options.one_file_system = true;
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
  } else if (parsed.options.undo && parsed.options.no_journal) {
    parsed.error = u"--no-journal is for a run, not for --undo";
  }
  return parsed;
}

std::u16string TrimTrailingSeparators(std::u16string folder, char16_t separator) {
  // The separator after a drive's colon stays: "C:\" is the root, "C:" the
  // drive's current folder.
  while (folder.size() > 1 && folder.back() == separator && folder[folder.size() - 2] != u':') {
    folder.pop_back();
  }
  return folder;
}

}  // namespace hankaku
