/* A network share's round trips, simulated for any program: loaded with
 * LD_PRELOAD, it makes every call that would reach a file server wait a fixed
 * time before doing its work, so that every tool measured pays alike.
 *
 *   HANKAKU_LATENCY_US=200 LD_PRELOAD=.../latency_shim.so PROGRAM ...
 *
 * Delayed: opening (open, openat, and openat2, which programs reach through
 * syscall), listing (getdents64), renaming (rename,
 * renameat, renameat2), linking and removing (link, linkat, unlink,
 * unlinkat) and looking a name up (stat, lstat, fstatat, statx). Not
 * delayed: fstat and close, which a share's client answers from what it
 * learnt when it opened the item, and fstatat and statx of an empty path
 * with AT_EMPTY_PATH, which are an fstat. The wait is a sleep, as a
 * client's is: the thread gives up its CPU. Timer slack is set to 1 ns in
 * the process (threads inherit it), so 200 µs is 200 µs and not 250.
 *
 * Only calls through glibc's exported wrappers are seen: glibc's own
 * readdir, for example, reaches getdents64 internally. The floor and
 * hankaku-cli both call the wrappers.
 *
 * HANKAKU_LATENCY_LOCAL=FOLDER delays nothing on FOLDER, a local disk's
 * beside the share: the journals' state folder, say.
 *
 * HANKAKU_LATENCY_US=0 delays nothing, for the log alone. With
 * HANKAKU_LATENCY_LOG=FILE the process appends one line to FILE as it
 * exits: the microseconds from its start to its first rename and to its
 * exit, then how many opens, listings, renames and other calls it made of
 * those above. A run that scans before it renames is split in two there. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static struct timespec delay;
static struct timespec start;
static const char* local_folder;
static size_t local_length; /* 0: no local folder */

enum kind { OPENING, LISTING, RENAMING, OTHER, KINDS };
static atomic_long calls[KINDS];
static atomic_long first_rename_us; /* 0 until the first rename */

static long us_since_start(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000000 + (now.tv_nsec - start.tv_nsec) / 1000;
}

__attribute__((constructor)) static void init(void) {
  clock_gettime(CLOCK_MONOTONIC, &start);
  const char* text = getenv("HANKAKU_LATENCY_US");
  long us = text ? atol(text) : 200;
  delay.tv_sec = us / 1000000;
  delay.tv_nsec = us % 1000000 * 1000;
  local_folder = getenv("HANKAKU_LATENCY_LOCAL");
  local_length = local_folder != NULL ? strlen(local_folder) : 0;
  while (local_length > 1 && local_folder[local_length - 1] == '/') --local_length;
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
}

__attribute__((destructor)) static void log_calls(void) {
  const char* path = getenv("HANKAKU_LATENCY_LOG");
  FILE* log = path ? fopen(path, "a") : NULL;
  if (log == NULL) return;
  fprintf(log, "%ld %ld %ld %ld %ld %ld\n", first_rename_us, us_since_start(), calls[OPENING],
          calls[LISTING], calls[RENAMING], calls[OTHER]);
  fclose(log);
}

static void wait_round_trip(enum kind kind) {
  atomic_fetch_add_explicit(&calls[kind], 1, memory_order_relaxed);
  if (kind == RENAMING && first_rename_us == 0) {
    long none = 0;
    atomic_compare_exchange_strong(&first_rename_us, &none, us_since_start());
  }
  if (delay.tv_sec == 0 && delay.tv_nsec == 0) return;
  struct timespec left = delay;
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) != 0) {
  }
}

/* The next definition of `name`: glibc's. Looked up on the first call; two
 * threads that race to do it store the same pointer. */
static void* real(const char* name) {
  void* function = dlsym(RTLD_NEXT, name);
  if (function == NULL) {
    fprintf(stderr, "latency_shim: no %s\n", name);
    abort();
  }
  return function;
}

/* Declares `next`, the definition that `name` wraps. */
#define NEXT(name)                               \
  static _Atomic(__typeof__(&name)) next_##name; \
  __typeof__(&name) next = next_##name;          \
  if (next == NULL) next_##name = next = real(#name)

/* The calls on the local folder HANKAKU_LATENCY_LOCAL: an absolute path
 * at or beneath it or on the way to it, a path relative to a folder opened
 * there, a listing of such a folder. The folders opened there are marked by descriptor, and the
 * mark goes with the descriptor's close or its next open. */
enum { MARKED_FDS = 1 << 16 };
static atomic_bool local_fds[MARKED_FDS];

static int local_fd(int fd) { return fd >= 0 && fd < MARKED_FDS && local_fds[fd]; }

static int local_at(int dir, const char* path) {
  if (local_length == 0 || path == NULL) return 0;
  if (path[0] != '/') return local_fd(dir);
  if (strncmp(path, local_folder, local_length) == 0) {
    return path[local_length] == '/' || path[local_length] == '\0';
  }
  /* A folder on the way to it is on the local disk too. */
  const size_t length = strlen(path);
  return length < local_length && strncmp(path, local_folder, length) == 0 &&
         (local_folder[length] == '/' || length == 1);
}

static void mark(int fd, int local) {
  if (fd >= 0 && fd < MARKED_FDS) local_fds[fd] = local;
}

int close(int fd) {
  NEXT(close);
  mark(fd, 0);
  return next(fd);
}

#define DELAYED(kind, local, result, name, params, args) \
  result name params {                                   \
    NEXT(name);                                          \
    if (!(local)) wait_round_trip(kind);                 \
    return next args;                                    \
  }

/* open and openat take a mode only with O_CREAT or O_TMPFILE. */
#define DELAYED_OPEN(name, dir, params, args)  \
  int name params {                            \
    NEXT(name);                                \
    mode_t mode = 0;                           \
    if (flags & (O_CREAT | O_TMPFILE)) {       \
      va_list list;                            \
      va_start(list, flags);                   \
      mode = va_arg(list, mode_t);             \
      va_end(list);                            \
    }                                          \
    const int local = local_at(dir, path);     \
    if (!local) wait_round_trip(OPENING);      \
    const int fd = next args;                  \
    mark(fd, local);                           \
    return fd;                                 \
  }

DELAYED_OPEN(open, AT_FDCWD, (const char* path, int flags, ...), (path, flags, mode))
DELAYED_OPEN(open64, AT_FDCWD, (const char* path, int flags, ...), (path, flags, mode))
DELAYED_OPEN(openat, dir, (int dir, const char* path, int flags, ...), (dir, path, flags, mode))
DELAYED_OPEN(openat64, dir, (int dir, const char* path, int flags, ...),
             (dir, path, flags, mode))
DELAYED(LISTING, local_fd(fd), ssize_t, getdents64, (int fd, void* buffer, size_t size),
        (fd, buffer, size))
DELAYED(RENAMING, local_at(AT_FDCWD, from), int, rename, (const char* from, const char* to),
        (from, to))
DELAYED(RENAMING, local_at(from_dir, from), int, renameat,
        (int from_dir, const char* from, int to_dir, const char* to),
        (from_dir, from, to_dir, to))
DELAYED(RENAMING, local_at(from_dir, from), int, renameat2,
        (int from_dir, const char* from, int to_dir, const char* to, unsigned int flags),
        (from_dir, from, to_dir, to, flags))
DELAYED(OTHER, local_at(AT_FDCWD, from), int, link, (const char* from, const char* to),
        (from, to))
DELAYED(OTHER, local_at(from_dir, from), int, linkat,
        (int from_dir, const char* from, int to_dir, const char* to, int flags),
        (from_dir, from, to_dir, to, flags))
DELAYED(OTHER, local_at(AT_FDCWD, path), int, unlink, (const char* path), (path))
DELAYED(OTHER, local_at(dir, path), int, unlinkat, (int dir, const char* path, int flags),
        (dir, path, flags))
DELAYED(OTHER, local_at(AT_FDCWD, path), int, stat, (const char* path, struct stat* status),
        (path, status))
DELAYED(OTHER, local_at(AT_FDCWD, path), int, lstat, (const char* path, struct stat* status),
        (path, status))

/* A look-up by an empty path with AT_EMPTY_PATH is an fstat of `dir`,
 * which goes on undelayed. */
#define FSTAT_OR_LOCAL ((flags & AT_EMPTY_PATH) && path[0] == '\0') || local_at(dir, path)
DELAYED(OTHER, FSTAT_OR_LOCAL, int, fstatat,
        (int dir, const char* path, struct stat* status, int flags), (dir, path, status, flags))
DELAYED(OTHER, FSTAT_OR_LOCAL, int, fstatat64,
        (int dir, const char* path, struct stat64* status, int flags), (dir, path, status, flags))
DELAYED(OTHER, FSTAT_OR_LOCAL, int, statx,
        (int dir, const char* path, int flags, unsigned int mask, struct statx* status),
        (dir, path, flags, mask, status))

/* A program reaches openat2 through syscall(), glibc having no wrapper for
 * it: that one call is delayed, every other passes straight on. The six
 * arguments are read whatever the call takes, as glibc's syscall does. */
long syscall(long number, ...) {
  NEXT(syscall);
  va_list list;
  va_start(list, number);
  long a[6];
  for (int i = 0; i < 6; ++i) a[i] = va_arg(list, long);
  va_end(list);
#ifdef SYS_openat2
  if (number == SYS_openat2) {
    const int local = local_at((int)a[0], (const char*)a[1]);
    if (!local) wait_round_trip(OPENING);
    const long fd = next(number, a[0], a[1], a[2], a[3], a[4], a[5]);
    mark((int)fd, local);
    return fd;
  }
#endif
  return next(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
