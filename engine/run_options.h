// How a front end asks for a conversion run. A value-initialised RunOptions
// is the dialog's run, but for the stop that its Exit sets: one thread, the
// full-width ASCII conversion, no journal.
#pragma once

#include <atomic>
#include <string_view>

namespace hankaku {

class NameConversion;
class RenameJournal;
class ThreadSizing;

struct RunOptions {
  // Threads that list folders and rename items; 1 does everything on the
  // calling thread.
  unsigned jobs = 1;
  // Where the run may start more threads than `jobs` while it goes, as the
  // sizing says; null for `jobs` threads throughout. A run that starts on
  // the calling thread alone stays on it.
  const ThreadSizing* thread_sizing = nullptr;
  // How names change; null for the full-width ASCII conversion alone.
  const NameConversion* conversion = nullptr;
  // Told each folder's planned renames before the first of them is made.
  RenameJournal* journal = nullptr;
  // Once it reads true, no new rename starts; the rename in hand finishes.
  const std::atomic<bool>* stop = nullptr;
  // The machine has CPUs beyond the run's threads, so that a thread that
  // finds the scheduler's lock taken may try it for a while before it
  // sleeps on it: the holder is running, and soon done.
  bool cpus_to_spare = false;
  // A path, as the run builds them, that the run leaves where it is, with
  // every folder on the way to it (the folder that holds the journals,
  // when it lies beneath the chosen folder); empty for none.
  std::u16string_view untouchable = {};
};

}  // namespace hankaku
