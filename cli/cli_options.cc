#include "cli/cli_options.h"

#include <string>

#include "cli/localized.h"
#include "version.h"

namespace hankaku {

namespace {

constexpr char kUsage[] =
    // TRANSLATORS: keep the options and FOLDER as they are, and the second
    // line beneath the first's "hankaku-cli".
    N_("Usage: hankaku-cli [OPTION]... FOLDER\n"
       "       hankaku-cli --undo [--dry-run] [--quiet | -0 | --json] [-j N] [--wait] FOLDER\n");

// What --help shows after the usage line, each paragraph a text of the
// catalog, and each option of the list one, so that a translator sees a
// change as the change it is.
constexpr const char* kHelpParts[] = {
    // TRANSLATORS: the first paragraph of --help. In all of them, keep the
    // lines under 80 columns (a full-width character takes two), each option
    // and FOLDER as they are, the option list's first column as it is and
    // its descriptions in the column they start in, and a line end at the
    // start or end of a text where the English has one.
    N_("\n"
       "Renames every file and folder beneath FOLDER whose name holds full-width\n"
       "ASCII forms or the ideographic space to their half-width forms, each\n"
       "folder's contents before the folder; FOLDER keeps its own name. Nothing is\n"
       "ever replaced: an item whose new name is taken keeps its old name.\n"
       "With --nfc and --kana a name is composed first, then its katakana widened,\n"
       "then its full-width ASCII converted, and it is renamed once, to the result.\n"),
    N_("\n"
       "Prints each new path on standard output, in renaming order; failures and a\n"
       "summary go to standard error. On a terminal, control characters in names\n"
       "are shown escaped (\\n, \\t, \\r, \\xHH, \\u00HH; bytes that are not UTF-8 as\n"
       "\\xHH), and so are invisible characters that reorder or hide text (U+202E\n"
       "and the like, as \\uHHHH), as they always are in messages; to a pipe or a\n"
       "file the names are written as the bytes they are. Commands printed for\n"
       "you to run next can be pasted into a shell as they are.\n"),
    N_("\n"
       "  --dry-run              change nothing; print what a real run would print\n"
       "                         and report the renames that would fail\n"),
    N_("  -q, --quiet            do not print the new paths\n"),
    N_("  -0, --null             end each printed path with NUL, not a line end; the\n"
       "                         paths are those printed without it, each under\n"
       "                         its folders' names at the time, not final paths\n"),
    // TRANSLATORS: the words in double quotes are the JSON's keys and
    // values, which stay as they are.
    N_("  --json                 print JSON Lines instead of paths: for each item in\n"
       "                         renaming order, its \"path\" before and its \"final\"\n"
       "                         path after the whole run, its \"status\" (renamed,\n"
       "                         failed, skipped, unreadable; restored or\n"
       "                         not_restored with --undo) and a \"reason\"; then a\n"
       "                         summary; names that are not UTF-8 as\n"
       "                         {\"bytes\":\"BASE64\"}; not with -q or -0\n"),
    N_("  -x, --one-file-system  rename folders on other file systems than FOLDER,\n"
       "                         but do not enter them\n"),
    N_("  --kana                 also turn half-width katakana and punctuation to\n"
       "                         full width (ｶﾞｲﾄﾞ to ガイド); ﾞ or ﾟ joins the kana\n"
       "                         before it where it has a voiced form, and is the\n"
       "                         spacing ゛ or ゜ elsewhere\n"),
    N_("  --nfc                  also compose decomposed names to Unicode NFC (か\n"
       "                         and a combining voiced mark to が, e and a\n"
       "                         combining acute to é); CJK compatibility\n"
       "                         ideographs stay as they are\n"),
    N_("  -j, --jobs N           list and rename (with --undo: restore) on N\n"
       "                         threads; the output is the same for any N. By\n"
       "                         default, the processors this process may use, at\n"
       "                         most 12, and a run adds threads while they mostly\n"
       "                         wait, as on a slow share\n"),
    N_("  --max-jobs N           without --jobs, add threads up to N in all\n"
       "                         (default 128)\n"),
    N_("  --undo                 take back the newest run on FOLDER not yet taken\n"
       "                         back: print each restored path; an item whose new\n"
       "                         name is gone or whose old name is taken is\n"
       "                         reported and left alone\n"),
    N_("  --no-journal           rename without keeping a journal (no --undo)\n"),
    N_("  --wait                 when another run or undo is working on FOLDER,\n"
       "                         wait for it to end instead of stopping\n"),
    N_("  -h, --help             show this help\n"),
    N_("  -V, --version          show the version\n"),
    N_("  --                     end the options: what follows is FOLDER, even if\n"
       "                         it begins with a hyphen\n"),
    N_("Short options may be bundled: -0x is -0 -x, -qj4 is -q -j 4. The options\n"
       "that choose what is renamed (-x, --kana, --nfc, --no-journal) are usage\n"
       "errors with --undo.\n"),
#ifdef _WIN32
    N_("\n"
       "Ctrl+C and Ctrl+Break stop the run after the rename in hand; every rename\n"
       "made is printed. A second one ends it at once.\n"),
#else
    N_("\n"
       "SIGINT (Ctrl+C), SIGTERM and SIGHUP stop the run after the rename in hand;\n"
       "every rename made is printed. A second one ends it at once. A signal that\n"
       "was ignored when hankaku-cli started (nohup, trap '' HUP) stays ignored.\n"),
#endif
    N_("\n"
       "Each run that renames something keeps a journal of its renames, written\n"
       "before they are made, in $XDG_STATE_HOME/hankaku (~/.local/state/hankaku\n"
       "when XDG_STATE_HOME is unset; %LOCALAPPDATA%\\hankaku on Windows). A\n"
       "journal is removed once its run is taken back; when some items could not\n"
       "be restored it is kept, to be taken back again by the next --undo, or as\n"
       "run-N.undone when what is left is gone or its old name taken. A damaged\n"
       "journal is set aside as run-N.damaged, and the next --undo goes on to the\n"
       "run before. Only the newest 20 journals of each FOLDER, and 200 in all,\n"
       "are kept; on Linux, a journal whose folder is gone from a file system\n"
       "that is there (not on a disk that is away) goes with the next run. A run\n"
       "refuses to start when the journal cannot be kept, unless\n"
       "--no-journal is given. The state folder and each journal are trusted only\n"
       "when the user owns them and nobody else may change them or a folder above\n"
       "them; the state folder and the folders on the way to it are never renamed.\n"),
    N_("\n"
       "A run and an undo on one FOLDER, however it is spelled, never work at the\n"
       "same time: the second stops, renaming nothing, unless --wait is given. A\n"
       "run that was killed holds nothing. A run with --no-journal keeps nothing\n"
       "in the state folder and takes no part in this.\n"),
    // TRANSLATORS: {1} is the exit status of a run that was stopped, which
    // follows on the same line.
    N_("\n"
       "Exit status: 0 when every rename succeeded (or there was nothing to do),\n"
       "1 when a rename failed, an item was skipped or the output could not be\n"
       "written (for --undo: an item was not restored), 2 for a usage error, a\n"
       "FOLDER that cannot be read, a journal that cannot be kept or read or is\n"
       "not the user's own, another run or undo working on FOLDER, or\n"
       "--undo with no run left to take back, {1}.\n"),
};

// The exit status of a run that was stopped, in the help's last paragraph.
constexpr char kStoppedStatus[] =
#ifdef _WIN32
    N_("130 when Ctrl+C stopped the run,\n"
       "149 when Ctrl+Break did");
#else
    N_("128 + the signal when a signal\n"
       "stopped the run (130 for Ctrl+C)");
#endif

}  // namespace

std::string UsageText() { return Translate(kUsage); }

std::string HelpText() {
  std::string help;
  for (const char* part : kHelpParts) {
    std::string text = Translate(part);
    if (const size_t at = text.find("{1}"); at != std::string::npos) {
      text.replace(at, 3, Translate(kStoppedStatus));
    }
    help += text;
  }
  return help;
}

std::string VersionText() {
  return "hankaku-cli " HANKAKU_VERSION
         "\n"
         "Copyright (C) 2026 The hankaku developers.\n" +
         std::string(Translate("License MIT: <https://opensource.org/licenses/MIT>.\n"
                               "This is free software: you are free to change and redistribute "
                               "it.\n"
                               "There is NO WARRANTY, to the extent permitted by law.\n"));
}

namespace {

// A whole number of threads from 1 to kMaxJobs, in decimal digits alone.
bool ParseJobs(std::u16string_view text, unsigned& jobs) {
  // Four digits at most keep the value at 9999 or less, so the sum below cannot overflow. Leading
  // zeros count: "0008" gives 8, "00008" is refused. A kMaxJobs of five digits would need a longer
  // limit.
  if (text.empty() || text.size() > 4) return false;
  unsigned value = 0;
  for (const char16_t unit : text) {
    // Signs, spaces and full-width digits end here too, so "+4" is refused.
    if (unit < u'0' || unit > u'9') return false;
    value = value * 10 + (unit - u'0');
  }
  // 0 is refused because in CliOptions it stands for the default. The caller's value is written
  // only on success.
  if (value == 0 || value > kMaxJobs) return false;
  jobs = value;
  return true;
}

// The options that take no value, by their long and short names; a short
// name of 0 for those that have none.
struct Flag {
  std::u16string_view long_name;
  char16_t short_name;
  bool CliOptions::*field;
  bool for_undo;  // whether it applies to --undo
};

constexpr Flag kFlags[] = {
    {u"--dry-run", 0, &CliOptions::dry_run, true},
    {u"--quiet", u'q', &CliOptions::quiet, true},
    {u"--null", u'0', &CliOptions::null_ends, true},
    {u"--one-file-system", u'x', &CliOptions::one_file_system, false},
    {u"--kana", 0, &CliOptions::kana, false},
    {u"--nfc", 0, &CliOptions::nfc, false},
    {u"--undo", 0, &CliOptions::undo, true},
    {u"--no-journal", 0, &CliOptions::no_journal, false},
    {u"--wait", 0, &CliOptions::wait, true},
    {u"--json", 0, &CliOptions::json, true},
    {u"--help", u'h', &CliOptions::help, true},
    {u"--version", u'V', &CliOptions::version, true},
};

class ArgumentParser {
 public:
  explicit ArgumentParser(std::span<const std::u16string> arguments) : arguments_(arguments) {}

  ParsedArguments Parse() {
    for (next_ = 0; next_ < arguments_.size() && parsed_.error.empty();) {
      const std::u16string& argument = arguments_[next_++];
      if (!options_ended_ && argument.starts_with(u"--")) {
        Long(argument);
      } else if (!options_ended_ && argument.starts_with(u"-") && argument != u"-") {
        Shorts(argument);
      } else if (folder_given_) {
        parsed_.error = Localized("more than one FOLDER");
      } else {
        parsed_.options.folder = argument;
        folder_given_ = true;
      }
    }
    if (!parsed_.error.empty() || parsed_.options.help || parsed_.options.version) return parsed_;
    if (!folder_given_) {
      parsed_.error = Localized("no FOLDER given");
    } else if (parsed_.options.folder.empty()) {
      parsed_.error = Localized("FOLDER is empty");
    } else if (parsed_.options.undo && !not_for_undo_.empty()) {
      // TRANSLATORS: {1} is an option, as it was given.
      parsed_.error = Localized("{1} is for a run, not for --undo", {not_for_undo_});
    } else if (parsed_.options.jobs != 0 && parsed_.options.max_jobs != 0) {
      // --jobs fixes the number that --max-jobs bounds.
      parsed_.error = Localized("--jobs and --max-jobs do not go together");
    } else if (parsed_.options.json && (parsed_.options.quiet || parsed_.options.null_ends)) {
      // Standard output is the JSON's alone.
      parsed_.error = Localized(parsed_.options.quiet ? N_("--json and --quiet do not go together")
                                                      : N_("--json and -0 do not go together"));
    }
    return parsed_;
  }

 private:
  // --dry-run, --jobs N, --jobs=N, --max-jobs N, --max-jobs=N, "--" alone.
  void Long(const std::u16string& argument) {
    if (argument == u"--") {
      options_ended_ = true;
    } else if (argument == u"--jobs") {
      Jobs(argument, parsed_.options.jobs);
    } else if (argument.starts_with(u"--jobs=")) {
      JobsFrom(std::u16string_view(argument).substr(7), parsed_.options.jobs);
    } else if (argument == u"--max-jobs" || argument.starts_with(u"--max-jobs=")) {
      if (not_for_undo_.empty()) not_for_undo_ = u"--max-jobs";
      if (argument.size() == 10) {
        Jobs(argument, parsed_.options.max_jobs);
      } else {
        JobsFrom(std::u16string_view(argument).substr(11), parsed_.options.max_jobs);
      }
    } else if (const Flag* flag = Find(argument, 0)) {
      Set(*flag, argument);
    } else {
      parsed_.error = Localized("unknown option '{1}'", {argument});
    }
  }

  // -0, -x, -q, -h, -V and -j N bundled as GNU tools bundle them: "-0x",
  // "-qj4", "-j4", "-qj 4".
  void Shorts(const std::u16string& argument) {
    for (size_t at = 1; at < argument.size() && parsed_.error.empty(); ++at) {
      const char16_t name = argument[at];
      const std::u16string spelled = std::u16string(u"-") + name;
      if (name == u'j') {
        if (at + 1 < argument.size()) {
          JobsFrom(std::u16string_view(argument).substr(at + 1), parsed_.options.jobs);
        } else {
          Jobs(spelled, parsed_.options.jobs);
        }
        return;
      }
      if (const Flag* flag = Find({}, name)) {
        Set(*flag, spelled);
      } else {
        parsed_.error = Localized("unknown option '{1}'", {spelled});
      }
    }
  }

  static const Flag* Find(std::u16string_view long_name, char16_t short_name) {
    for (const Flag& flag : kFlags) {
      if (long_name.empty() ? flag.short_name == short_name : flag.long_name == long_name) {
        return &flag;
      }
    }
    return nullptr;
  }

  void Set(const Flag& flag, const std::u16string& spelled) {
    parsed_.options.*flag.field = true;
    if (!flag.for_undo && not_for_undo_.empty()) not_for_undo_ = spelled;
  }

  // The number of threads, for `jobs`, is the next argument.
  void Jobs(const std::u16string& spelled, unsigned& jobs) {
    if (next_ == arguments_.size()) {
      parsed_.error = Localized("option '{1}' needs a number", {spelled});
    } else {
      JobsFrom(arguments_[next_++], jobs);
    }
  }

  void JobsFrom(std::u16string_view text, unsigned& jobs) {
    if (ParseJobs(text, jobs)) return;
    parsed_.error = Localized("invalid number of jobs '{1}': give a whole number from 1 to {2}",
                              {text, Digits(kMaxJobs)});
  }

  const std::span<const std::u16string> arguments_;
  size_t next_ = 0;
  ParsedArguments parsed_;
  bool folder_given_ = false;
  bool options_ended_ = false;
  std::u16string not_for_undo_;  // the first option given that does not apply to --undo
};

}  // namespace

ParsedArguments ParseArguments(std::span<const std::u16string> arguments) {
  return ArgumentParser(arguments).Parse();
}

// Example: "/a//" becomes "/a" and "//" becomes "/". An empty folder comes back empty; the size
// test also keeps the look at the last character but one within bounds.
std::u16string TrimTrailingSeparators(std::u16string folder, char16_t separator) {
  // The separator after a drive's colon stays: "C:\" is the root, "C:" the
  // drive's current folder.
  while (folder.size() > 1 && folder.back() == separator && folder[folder.size() - 2] != u':') {
    folder.pop_back();
  }
  return folder;
}

}  // namespace hankaku
