// hankaku-cli's journal and --undo end to end: the built binary on
// temporary folders, its journals in a state folder of the test's own.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli_process.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// A user and group the password database does not know.
constexpr uid_t kUserWithoutEntry = 54321;
constexpr char kSetTheHome[] =
    "set XDG_STATE_HOME or HOME: neither is an absolute path, and the password database gives no "
    "home for this user";

// Everything an undo must give back: each item's relative path and kind,
// each file's content, each link's target.
struct Snapshot {
  Lines items;
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> links;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const TempTree& tree) {
  Snapshot snapshot{tree.Items(), tree.Files(), {}};
  for (const std::string& item : snapshot.items) {
    if (!item.ends_with('@')) continue;
    const std::string link = item.substr(0, item.size() - 1);
    char target[4096];
    const ssize_t length = readlink(tree.Path(link).c_str(), target, sizeof target);
    snapshot.links[link] = std::string(target, length < 0 ? 0 : length);
  }
  return snapshot;
}

void PrintTo(const Snapshot& snapshot, std::ostream* out) {
  for (const std::string& item : snapshot.items) *out << "\n  " << item;
}

ChildSetup With(const Environment& environment) {
  ChildSetup setup;
  setup.environment = environment;
  return setup;
}

std::string Numbered(const char* format, int number) {
  char text[32];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

Lines JournalFiles(const std::string& folder) {
  Lines names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Summary(const CliResult& result) {
  const Lines lines = SplitLines(result.err);
  return lines.empty() ? std::string() : lines.back();
}

mode_t ModeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A tree of the names that are hardest to carry through a journal.
void MakeAwkwardTree(const TempTree& tree) {
  tree.Folder("ＡＢＣ");
  tree.File("ＡＢＣ/ｘ．ｔｘｔ", "x");
  tree.File("ＡＢＣ/plain", "plain");
  tree.File("\x83\x65\x83\x58\xFF ｓｊｉｓ", "shift_jis bytes");
  tree.File("ｎｅｗ\nｌｉｎｅ\x01\x1B\x7F\\ｔａｂ\t", "control characters");
  tree.Link("ｌｉｎｋ", "ＡＢＣ");  // renamed, never followed
  tree.Link("ｄａｎｇｌｉｎｇ", "ｍｉｓｓｉｎｇ");
  // The longest name (255 bytes) and, below it, a long path.
  const std::string longest = FullWidth(std::string(85, 'n'));
  std::string path = longest;
  tree.Folder(path);
  for (int level = 0; level < 14; ++level) {
    path += "/" + longest;
    tree.Folder(path);
  }
  tree.File(path + "/ｅｎｄ", "deep");
}

TEST(UndoCliTest, RunThenUndoGivesBackExactlyTheTreeOfBefore) {
  TempTree tree;
  MakeAwkwardTree(tree);
  const Snapshot before = Take(tree);
  const CliResult run = RunCliOn(tree, {"--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "hankaku-cli: 22 renamed, 0 failed, 0 skipped" + std::string(kUndoHint) + "\n");
  ASSERT_NE(Take(tree), before);

  const CliResult dry = RunCliOn(tree, {"--undo", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(Summary(dry), "hankaku-cli: 22 to restore, 0 would not be restored");
  EXPECT_NE(Take(tree), before) << "a dry run changes nothing";

  const CliResult undo = RunCliOn(tree, {"--undo"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(undo.out, dry.out);
  EXPECT_EQ(Summary(undo), "hankaku-cli: 22 restored, 0 not restored");
  EXPECT_EQ(Take(tree), before);
  const Lines restored = SplitLines(undo.out);
  EXPECT_LT(std::find(restored.begin(), restored.end(), "R/ＡＢＣ"),
            std::find(restored.begin(), restored.end(), "R/ＡＢＣ/ｘ．ｔｘｔ"))
      << "a folder before its contents";
  EXPECT_EQ(JournalFiles(JournalFolder()).size(), 0u) << "a run fully taken back leaves none";

  const CliResult none = RunCliOn(tree, {"--undo"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "hankaku-cli: no run on 'R' is left to take back\n");
}

// Names that --kana and --nfc make shorter or longer come back as they were:
// the journal holds each new name as made, whatever made it.
TEST(UndoCliTest, RunsWithOtherConversionsAreTakenBackAlike) {
  TempTree tree;
  tree.Folder("ｶﾞｲﾄﾞ");                             // half-width kana, joined marks
  tree.File("ｶﾞｲﾄﾞ/\xE3\x81\x8B\xE3\x82\x99.txt");  // か + combining voiced mark
  tree.File("ＡＢＣ ｶﾀﾛｸﾞ");
  const Snapshot before = Take(tree);
  const CliResult run = RunCliOn(tree, {"--kana", "--nfc", "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(tree.Items(), (Lines{"ABC カタログ", "ガイド/", "ガイド/が.txt"}));
  const CliResult undo = RunCliOn(tree, {"--undo", "--quiet"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(Take(tree), before);
}

TEST(UndoCliTest, EachUndoTakesBackTheRunBeforeOnTheSameFolderHoweverNamed) {
  TempTree tree;
  TempTree other;
  tree.File("ｆｉｒｓｔ");
  other.File("ｏｔｈｅｒ");
  const Snapshot original = Take(tree);
  ASSERT_EQ(RunCliOn(tree).status, 0);
  const Snapshot after_first = Take(tree);
  tree.Folder("ｓｅｃｏｎｄ");
  ASSERT_EQ(RunCliOn(other).status, 0);
  ASSERT_EQ(RunCliOn(tree).status, 0);

  // The same folder by another path: a link to it, a trailing separator.
  const std::string link = other.Path("to-tree");
  ASSERT_EQ(symlink(tree.root().c_str(), link.c_str()), 0);
  const CliResult second = RunCli({"--undo", link + "/"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, link + "/ｓｅｃｏｎｄ\n");
  Snapshot expected = after_first;
  expected.items.push_back("ｓｅｃｏｎｄ/");
  std::sort(expected.items.begin(), expected.items.end());
  EXPECT_EQ(Take(tree), expected);
  const CliResult first = RunCliOn(tree, {"--undo"});
  EXPECT_EQ(first.out, "R/ｆｉｒｓｔ\n");
  expected = original;
  expected.items.push_back("ｓｅｃｏｎｄ/");
  std::sort(expected.items.begin(), expected.items.end());
  EXPECT_EQ(Take(tree), expected);
  EXPECT_EQ(RunCliOn(tree, {"--undo"}).status, 2);
  EXPECT_EQ(other.Items(), (Lines{"other", "to-tree@"})) << "another folder's run is its own";
}

TEST(UndoCliTest, WhatChangedSinceTheRunIsReportedNothingIsReplacedTheRestRestored) {
  struct Case {
    std::string change;
    std::function<void(const TempTree&)> make;
    std::string report;
    Lines after;
  };
  const Case cases[] = {
      {"renamed",
       [](const TempTree& t) { fs::rename(t.Path("b"), t.Path("b2")); },
       "cannot restore 'R/b' to 'R/ｂ': no such file or folder",
       {"a", "a2", "b2", "Ｄ/", "Ｄ/ｂ２", "ｃ"}},
      {"removed",
       [](const TempTree& t) { fs::remove(t.Path("b")); },
       "cannot restore 'R/b' to 'R/ｂ': no such file or folder",
       {"a", "a2", "Ｄ/", "Ｄ/ｂ２", "ｃ"}},
      {"old name taken",
       [](const TempTree& t) { t.File("ｂ", "new item"); },
       "cannot restore 'R/b' to 'R/ｂ': already exists",
       {"a", "a2", "b", "Ｄ/", "Ｄ/ｂ２", "ｂ", "ｃ"}},
      {"folder's old name taken",
       [](const TempTree& t) { t.Folder("Ｄ"); },
       "cannot restore 'R/D' to 'R/Ｄ': already exists",
       {"D/", "D/ｂ２", "a", "a2", "Ｄ/", "ｂ", "ｃ"}},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.File("a", "ascii a");
    tree.File("ａ", "fullwidth a");  // fails in the run: nothing to take back
    tree.File("ｂ");
    tree.File("ｃ");
    tree.Folder("Ｄ");
    tree.File("Ｄ/ｂ２");
    ASSERT_EQ(RunCliOn(tree).status, 1);
    fs::rename(tree.Path("ａ"), tree.Path("a2"));  // whatever the run failed on is left alone
    c.make(tree);
    const std::map<std::string, int> contents = tree.Contents();
    const CliResult undo = RunCliOn(tree, {"--undo"});
    EXPECT_EQ(undo.status, 1) << c.change;
    EXPECT_EQ(SplitLines(undo.err),
              (Lines{"hankaku-cli: " + c.report, "hankaku-cli: 3 restored, 1 not restored"}))
        << c.change;
    EXPECT_EQ(tree.Items(), c.after) << c.change;
    EXPECT_EQ(tree.Contents(), contents) << c.change;
    EXPECT_EQ(RunCliOn(tree, {"--undo"}).status, 2) << "the run was taken back: " << c.change;
    // A journal with items gone for good is kept, marked as taken back
    // (until its folder is gone, as each case's is once the next runs).
    const Lines journals = JournalFiles(JournalFolder());
    EXPECT_EQ(std::count_if(journals.begin(), journals.end(),
                            [](const std::string& name) { return name.ends_with(".undone"); }),
              1)
        << c.change;
  }
}

// A seeded random tree: nested folders, names of one folder that convert
// alike (the run renames the first and fails the rest, which is nothing to
// take back), plain names, links.
void MakeRandomTree(const TempTree& tree, unsigned seed) {
  std::mt19937 random(seed);
  const auto name = [&] {
    std::string text;
    for (int length = 1 + random() % 3; length > 0; --length) {
      const std::string letter(1, static_cast<char>('a' + random() % 4));
      text += random() % 3 == 0 ? letter : FullWidth(letter);
    }
    return text;
  };
  std::vector<std::pair<std::string, int>> folders{{"", 0}};
  for (size_t i = 0; i < folders.size() && folders.size() < 60; ++i) {
    const auto [folder, depth] = folders[i];
    std::set<std::string> names;
    for (int k = 0, width = 2 + random() % 8; k < width; ++k) {
      const std::string path = folder + name();
      if (!names.insert(path).second) continue;
      const unsigned kind = random() % 10;
      if (kind < 3 && depth < 5) {
        tree.Folder(path);
        folders.emplace_back(path + "/", depth + 1);
      } else if (kind == 3) {
        tree.Link(path, "elsewhere");
      } else {
        tree.File(path, path);
      }
    }
  }
}

// Items the run renamed are now and then removed, renamed on, or given a
// neighbour under a full-width name, which is often the old name.
void ChangeSinceTheRun(const TempTree& tree, unsigned seed) {
  std::mt19937 random(seed);
  for (const std::string& item : tree.Items()) {
    const bool folder = item.ends_with('/');
    const std::string path = folder || item.ends_with('@') ? item.substr(0, item.size() - 1) : item;
    if (!fs::exists(fs::symlink_status(tree.Path(path)))) continue;  // beneath a removed folder
    const size_t slash = path.rfind('/') + 1;
    const std::string wide = path.substr(0, slash) + FullWidth(path.substr(slash));
    switch (random() % 16) {
      case 0:
        fs::remove_all(tree.Path(path));
        break;
      case 1:
        fs::rename(tree.Path(path), tree.Path(path + "~"));
        break;
      case 2:
        if (!fs::exists(fs::symlink_status(tree.Path(wide)))) tree.File(wide, "taken since");
        break;
    }
  }
}

// What an undo printed and left.
struct UndoResult {
  CliResult result;
  Snapshot after;
};

// The run and the undo on `jobs` threads each: the run's journal holds its
// folders in the order its threads happened to finish them.
UndoResult RunThenUndo(unsigned seed, bool changed, const std::vector<std::string>& options,
                       unsigned jobs) {
  TempTree tree;
  MakeRandomTree(tree, seed);
  EXPECT_LE(RunCliOn(tree, {"--quiet", "--jobs", std::to_string(jobs)}).status, 1);
  if (changed) ChangeSinceTheRun(tree, seed);
  std::vector<std::string> undo{"--undo", "--jobs", std::to_string(jobs)};
  undo.insert(undo.end(), options.begin(), options.end());
  CliResult result = RunCliOn(tree, undo);
  return {std::move(result), Take(tree)};
}

// Any number of threads, in the run and in the undo, gives the undo of one:
// the same standard output and error, exit status and final tree, with each
// way of printing, and when items cannot be restored.
TEST(UndoJobsCliTest, EveryThreadCountGivesTheSerialUndosOutputStatusAndTree) {
  const std::vector<std::vector<std::string>> option_sets = {
      {}, {"--dry-run"}, {"--quiet"}, {"-0"}};
  bool not_restored = false;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    for (const bool changed : {false, true}) {
      for (const auto& options : option_sets) {
        const UndoResult serial = RunThenUndo(seed, changed, options, 1);
        std::string what = "seed " + std::to_string(seed) + (changed ? " changed" : "");
        for (const std::string& option : options) what += " " + option;
        ASSERT_EQ(serial.result.status, changed ? 1 : 0) << what << "\n" << serial.result.err;
        not_restored |= serial.result.err.find("cannot restore") != std::string::npos;
        for (const unsigned jobs : {3u, 8u}) {
          const UndoResult threaded = RunThenUndo(seed, changed, options, jobs);
          const std::string at = what + " jobs " + std::to_string(jobs);
          EXPECT_EQ(threaded.result.out, serial.result.out) << at;
          EXPECT_EQ(threaded.result.err, serial.result.err) << at;
          EXPECT_EQ(threaded.result.status, serial.result.status) << at;
          EXPECT_TRUE(threaded.after == serial.after) << at << ": final trees differ";
        }
      }
    }
  }
  EXPECT_TRUE(not_restored) << "no changed tree left an item that could not be restored";
}

// Without changes, an undo on threads gives back exactly the tree of before.
TEST(UndoJobsCliTest, AnUndoOnThreadsGivesBackTheTreeOfBefore) {
  for (unsigned seed = 4; seed <= 6; ++seed) {
    TempTree tree;
    MakeRandomTree(tree, seed);
    const Snapshot before = Take(tree);
    ASSERT_EQ(RunCliOn(tree, {"--quiet"}).status, 1);
    ASSERT_NE(Take(tree), before);
    const CliResult undo = RunCliOn(tree, {"--undo", "--quiet", "--jobs", "6"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Take(tree), before) << "seed " << seed;
  }
}

// Journals go to $XDG_STATE_HOME/hankaku, or ~/.local/state/hankaku; the
// folders are made for the owner alone, each journal readable by its owner
// alone.
TEST(JournalPlaceTest, StateFolderFromTheEnvironmentMadeWhenMissing) {
  struct Case {
    std::string what;
    Environment environment;  // "@" stands for the case's temporary folder
    std::string journals;     // relative to that folder
  };
  const Case cases[] = {
      {"XDG_STATE_HOME", {{"XDG_STATE_HOME", "@/state"}, {"HOME", "@/home"}}, "state/hankaku"},
      {"deep XDG_STATE_HOME", {{"XDG_STATE_HOME", "@/a/b/c"}}, "a/b/c/hankaku"},
      {"HOME when XDG_STATE_HOME is unset",
       {{"XDG_STATE_HOME", std::nullopt}, {"HOME", "@/home"}},
       "home/.local/state/hankaku"},
      {"HOME when XDG_STATE_HOME is relative",
       {{"XDG_STATE_HOME", "relative"}, {"HOME", "@/home"}},
       "home/.local/state/hankaku"},
  };
  for (const Case& c : cases) {
    TempTree place;
    TempTree tree;
    tree.File("ａ");
    Environment environment = c.environment;
    for (auto& [name, value] : environment) {
      if (value) ReplaceAll(*value, "@", place.root());
    }
    const CliResult run = RunCliOn(tree, {}, RunAs::kCaller, With(environment));
    EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
    const std::string folder = place.Path(c.journals);
    const Lines journals = JournalFiles(folder);
    ASSERT_EQ(journals.size(), 1u) << c.what;
    EXPECT_EQ(ModeOf(folder), 0700u) << c.what;
    EXPECT_EQ(ModeOf(folder + "/..") & 0077, 0u) << c.what << ": made for the owner alone";
    EXPECT_EQ(ModeOf(folder + "/" + journals[0]), 0600u) << c.what;

    const CliResult undo = RunCliOn(tree, {"--undo"}, RunAs::kCaller, With(environment));
    EXPECT_EQ(undo.status, 0) << c.what << ": " << undo.err;
    EXPECT_EQ(tree.Items(), Lines{"ａ"}) << c.what;
  }
}

TEST(JournalPlaceTest, AStateFolderThatCannotBeKeptStopsTheRunBeforeAnyRename) {
  TempTree place;
  place.File("file");
  place.Folder("locked");
  struct Case {
    std::string what;
    Environment environment;
    std::string message;
  };
  const Case cases[] = {
      {"beneath a file",
       {{"XDG_STATE_HOME", place.Path("file/state")}},
       "cannot keep a journal in '" + place.Path("file/state/hankaku") + "': not a folder"},
      {"not writable",
       {{"XDG_STATE_HOME", place.Path("locked")}},
       "cannot keep a journal in '" + place.Path("locked/hankaku") + "': permission denied"},
  };
  // Nobody but root may write in "locked", and these runs are not root.
  ASSERT_EQ(chmod(place.root().c_str(), 0755), 0);
  ASSERT_EQ(chmod(place.Path("locked").c_str(), 0555), 0);
  for (const Case& c : cases) {
    TempTree tree;
    tree.File("ａ");
    tree.GiveTo(UnprivilegedIdentity().uid, UnprivilegedIdentity().gid);
    const CliResult run = RunCliOn(tree, {}, RunAs::kUnprivileged, With(c.environment));
    EXPECT_EQ(run.status, 2) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(run.err, "hankaku-cli: " + c.message +
                           "; nothing was renamed (--no-journal renames without one)\n")
        << c.what;
    EXPECT_EQ(tree.Items(), Lines{"ａ"}) << c.what;

    const CliResult unjournaled =
        RunCliOn(tree, {"--no-journal"}, RunAs::kUnprivileged, With(c.environment));
    EXPECT_EQ(unjournaled.status, 0) << c.what;
    EXPECT_EQ(unjournaled.err, "hankaku-cli: 1 renamed, 0 failed, 0 skipped\n") << c.what;
    EXPECT_EQ(tree.Items(), Lines{"a"}) << c.what;
  }
}

// Without XDG_STATE_HOME and HOME (a service, `env -i`), the home is the
// user's in the password database, as the XDG rules have it; without one
// there either, the message says what to set. Run as other users, so that
// no run writes in the home of the user running the tests.
TEST(JournalPlaceTest, WithoutHomeThePasswordDatabaseGivesTheHome) {
  if (geteuid() != 0) GTEST_SKIP() << "runs as other users, which only root can";
  const Environment no_home{{"XDG_STATE_HOME", std::nullopt}, {"HOME", std::nullopt}};
  const Identity nobody = UnprivilegedIdentity();
  const passwd* entry = getpwuid(nobody.uid);
  ASSERT_NE(entry, nullptr);
  const std::string home = entry->pw_dir;
  ASSERT_TRUE(home.starts_with("/")) << home;
  // Debian's nobody has the home /nonexistent, which nobody may not make.
  ASSERT_NE(access(home.c_str(), F_OK), 0) << home << " exists";
  ASSERT_EQ(getpwuid(kUserWithoutEntry), nullptr);

  const struct {
    const char* what;
    Identity identity;
    std::string run_error, undo_error;
  } cases[] = {
      // An undo that finds no state folder makes none.
      {"nobody", nobody, "cannot keep a journal in '" + home + "/.local/state/hankaku': ",
       "no run on 'R' is left to take back\n"},
      {"a user with no entry",
       {kUserWithoutEntry, kUserWithoutEntry},
       "cannot keep a journal: " + std::string(kSetTheHome) +
           "; nothing was renamed (--no-journal renames without one)\n",
       "cannot read the journals: " + std::string(kSetTheHome) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    tree.File("ａ");
    tree.GiveTo(c.identity.uid, c.identity.gid);
    ChildSetup setup = With(no_home);
    setup.identity = c.identity;
    const CliResult run = RunCliOn(tree, {}, RunAs::kUnprivileged, setup);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.starts_with("hankaku-cli: " + c.run_error)) << run.err;
    EXPECT_TRUE(run.err.ends_with("; nothing was renamed (--no-journal renames without one)\n"))
        << run.err;
    EXPECT_EQ(tree.Items(), Lines{"ａ"});
    const CliResult undo = RunCliOn(tree, {"--undo"}, RunAs::kUnprivileged, setup);
    EXPECT_EQ(undo.status, 2);
    EXPECT_TRUE(undo.err.starts_with("hankaku-cli: " + c.undo_error)) << undo.err;
  }
}

TEST(JournalPlaceTest, OnlyARunThatRenamesSomethingLeavesAJournal) {
  TempTree place;
  TempTree tree;
  const Environment environment{{"XDG_STATE_HOME", place.root()}};
  const std::string folder = place.Path("hankaku");
  tree.File("ａ");
  tree.File("a");  // the only rename fails
  tree.File("ascii");
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--dry-run"}, {"--no-journal"}}) {
    const CliResult run = RunCliOn(tree, options, RunAs::kCaller, With(environment));
    EXPECT_EQ(run.err.find("undo:"), std::string::npos) << run.err;
    EXPECT_EQ(JournalFiles(folder), Lines{}) << run.err;
  }
  const CliResult undo = RunCliOn(tree, {"--undo"}, RunAs::kCaller, With(environment));
  EXPECT_EQ(undo.status, 2);
  EXPECT_EQ(undo.err, "hankaku-cli: no run on 'R' is left to take back\n");
}

TEST(JournalPlaceTest, TheNewestTwentyRunsOfAFolderAreKept) {
  TempTree place;
  TempTree tree;
  const Environment environment{{"XDG_STATE_HOME", place.root()}};
  for (int run = 0; run < 23; ++run) {
    tree.File(FullWidth(Numbered("f%02d", run)));
    ASSERT_EQ(RunCliOn(tree, {"--quiet"}, RunAs::kCaller, With(environment)).status, 0);
  }
  const Lines journals = JournalFiles(place.Path("hankaku"));
  ASSERT_EQ(journals.size(), 20u);
  EXPECT_EQ(journals.front(), "run-00000000000000000004.journal");
  // A run that renames nothing leaves no journal, so it pushes none out.
  ASSERT_EQ(RunCliOn(tree, {"--quiet"}, RunAs::kCaller, With(environment)).status, 0);
  EXPECT_EQ(JournalFiles(place.Path("hankaku")), journals);
  for (int run = 22; run >= 3; --run) {
    const CliResult undo = RunCliOn(tree, {"--undo"}, RunAs::kCaller, With(environment));
    ASSERT_EQ(undo.out, "R/" + FullWidth(Numbered("f%02d", run)) + "\n");
  }
  EXPECT_EQ(RunCliOn(tree, {"--undo"}, RunAs::kCaller, With(environment)).status, 2);
}

// A journal damaged after its run: the undo refuses it and changes nothing.
// Cut short, as by a kill during its last write: its whole records are
// taken back.
TEST(DamagedJournalTest, ADamagedJournalIsRefusedACutOneReadToItsLastWholeRecord) {
  TempTree place;
  const Environment environment{{"XDG_STATE_HOME", place.root()}};
  const auto journal_of = [&] {
    const Lines names = JournalFiles(place.Path("hankaku"));
    return names.empty() ? std::string() : place.Path("hankaku/" + names.back());
  };
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  };
  const auto write = [](const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  };
  TempTree tree;
  tree.Folder("Ｄ");
  tree.File("Ｄ/ｆ");
  tree.File("ｇ");
  // One thread, so that the batches are written in a known order: a
  // folder's batch when its renames begin, Ｄ's before the root's.
  ASSERT_EQ(RunCliOn(tree, {"--jobs", "1"}, RunAs::kCaller, With(environment)).status, 0);
  const std::string path = journal_of();
  const std::string bytes = read(path);
  const Lines converted = tree.Items();

  std::string damaged = bytes;
  damaged[damaged.find("r\tｇ")] = 'R';
  write(path, damaged);
  const CliResult refused = RunCliOn(tree, {"--undo"}, RunAs::kCaller, With(environment));
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  // Set aside, so that it blocks no run before it.
  const std::string aside =
      path.substr(path.rfind('/') + 1, path.rfind('.') - path.rfind('/')) + "damaged";
  EXPECT_TRUE(refused.err.ends_with("is damaged at byte " +
                                    std::to_string(bytes.find("\nbatch\t0\t0\t\t") + 1) +
                                    "; nothing was restored; it is set aside as '" + aside +
                                    "', so that --undo goes on to the run before\n"))
      << refused.err;
  EXPECT_EQ(tree.Items(), converted);
  EXPECT_EQ(JournalFiles(place.Path("hankaku")), Lines{aside});
  EXPECT_EQ(RunCliOn(tree, {"--undo"}, RunAs::kCaller, With(environment)).err,
            "hankaku-cli: no run on 'R' is left to take back\n");

  // Cut inside its last record, the root's batch: Ｄ's batch before it is
  // whole and read, but the record of Ｄ's own rename is lost, so ｆ is not
  // found where that batch says and is reported; nothing is guessed.
  write(path, bytes.substr(0, bytes.rfind("r\t") + 3));
  const CliResult cut = RunCliOn(tree, {"--undo"}, RunAs::kCaller, With(environment));
  EXPECT_EQ(cut.status, 1) << cut.err;
  EXPECT_EQ(cut.out, "");
  EXPECT_NE(cut.err.find("no such file or folder"), std::string::npos) << cut.err;
  EXPECT_EQ(tree.Items(), converted);
}

// kill -9 at seeded points of a large run: the journal was written ahead
// of every rename made, so an undo gives back exactly the tree of before;
// and so do two undos after a run that finished the killed one.
TEST(KilledRunUndoTest, AnUndoAfterAKillGivesBackTheOriginalTree) {
  constexpr int kFolders = 30;
  constexpr int kFilesPerFolder = 200;
  TempTree tree;
  for (int folder = 0; folder < kFolders; ++folder) {
    const std::string name = FullWidth(Numbered("dir%02d", folder));
    tree.Folder(name);
    tree.Folder(name + "/" + FullWidth("sub"));
    for (int file = 0; file < kFilesPerFolder; ++file) {
      tree.File(name + "/" + FullWidth(Numbered("file%03d", file)));
    }
    tree.File(name + "/" + FullWidth("sub/leaf"));
  }
  const Snapshot original = Take(tree);
  std::mt19937 random(10);
  std::uniform_int_distribution<size_t> amount(1, 200'000);
  int cut_mid_run = 0;
  for (int kill = 0; kill < 4; ++kill) {
    const bool finish = kill % 2 == 1;
    {
      CliProcess run({tree.root()});
      const size_t skip = amount(random);
      ASSERT_EQ(run.Skip(skip), skip);
      const int status = run.Kill();
      ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended by itself";
    }
    const Snapshot killed = Take(tree);
    cut_mid_run += killed != original;
    if (finish) {
      const CliResult rest = RunCliOn(tree, {"--quiet"});
      ASSERT_EQ(rest.status, 0) << rest.err;
      // A kill that came after the last rename, while the output was still
      // on its way, leaves the next run nothing to do, and so no journal.
      if (rest.err.find(": 0 renamed,") == std::string::npos) {
        const CliResult undo_rest = RunCliOn(tree, {"--undo", "--quiet"});
        ASSERT_EQ(undo_rest.status, 0) << undo_rest.err;
        EXPECT_EQ(Take(tree), killed) << "the finishing run taken back";
      }
    }
    const CliResult undo = RunCliOn(tree, {"--undo", "--quiet"});
    ASSERT_EQ(undo.status, 0) << undo.err;
    ASSERT_EQ(Take(tree), original) << "kill " << kill;
  }
  EXPECT_GT(cut_mid_run, 0) << "no kill came after a rename";
}

}  // namespace
}  // namespace hankaku
