/* A file system that bears few open folders, for any program: loaded with
 * LD_PRELOAD, it refuses to open a folder with EMFILE while
 * HANKAKU_FOLDER_LIMIT folders are open, as smbnetfs refuses the 1,025th
 * open folder of all its clients together, however high the process's own
 * limit is.
 *
 *   HANKAKU_FOLDER_LIMIT=64 HANKAKU_FOLDER_LIMIT_LOG=FILE LD_PRELOAD=.../folder_limit_shim.so
 * PROGRAM
 *
 * A folder is open from its open (open, openat, and openat2, which programs
 * reach through syscall, with O_DIRECTORY) until the last descriptor of it
 * is closed: copies made with fcntl or dup keep it open, as a file system
 * sees one open until its release. With HANKAKU_FOLDER_LIMIT_LOG the
 * process appends to FILE, as it exits, how many opens it refused. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

enum { MAX_FDS = 1 << 18 };

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
/* For each descriptor of an open folder, the descriptor that opened it
 * plus one (0 for none); for each opening descriptor, how many refer to
 * its open. */
static int opened_by[MAX_FDS];
static int references[MAX_FDS];
static long open_folders;
static long limit = -1;
static long refused;

__attribute__((constructor)) static void init(void) {
  const char* text = getenv("HANKAKU_FOLDER_LIMIT");
  limit = text ? atol(text) : -1;
}

__attribute__((destructor)) static void report(void) {
  const char* path = getenv("HANKAKU_FOLDER_LIMIT_LOG");
  if (!path) return;
  FILE* log = fopen(path, "a");
  if (!log) return;
  fprintf(log, "%ld\n", refused);
  fclose(log);
}

static int room_for_folder(void) {
  pthread_mutex_lock(&lock);
  const int room = limit < 0 || open_folders < limit;
  if (!room) ++refused;
  pthread_mutex_unlock(&lock);
  if (!room) errno = EMFILE;
  return room;
}

static void opened_folder(int fd) {
  if (fd < 0 || fd >= MAX_FDS) return;
  pthread_mutex_lock(&lock);
  opened_by[fd] = fd + 1;
  references[fd] = 1;
  ++open_folders;
  pthread_mutex_unlock(&lock);
}

static void copied(int from, int to) {
  if (from < 0 || from >= MAX_FDS || to < 0 || to >= MAX_FDS) return;
  pthread_mutex_lock(&lock);
  if (opened_by[from]) {
    opened_by[to] = opened_by[from];
    ++references[opened_by[from] - 1];
  }
  pthread_mutex_unlock(&lock);
}

static void closed(int fd) {
  if (fd < 0 || fd >= MAX_FDS) return;
  pthread_mutex_lock(&lock);
  if (opened_by[fd]) {
    if (--references[opened_by[fd] - 1] == 0) --open_folders;
    opened_by[fd] = 0;
  }
  pthread_mutex_unlock(&lock);
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

/* O_TMPFILE holds O_DIRECTORY's bit, and opens a file. */
static int is_folder(int flags) {
  return (flags & O_DIRECTORY) != 0 && (flags & O_TMPFILE) != O_TMPFILE;
}

static int mode_of(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

#define OPEN_AT(name, ...)                               \
  {                                                      \
    va_list args;                                        \
    va_start(args, flags);                               \
    const int mode = mode_of(flags, args);               \
    va_end(args);                                        \
    const int folder = is_folder(flags);                 \
    if (folder && !room_for_folder()) return -1;         \
    const int fd = NEXT(name)(__VA_ARGS__, flags, mode); \
    if (folder) opened_folder(fd);                       \
    return fd;                                           \
  }

int open(const char* path, int flags, ...)
    OPEN_AT(open, path) int open64(const char* path, int flags, ...)
        OPEN_AT(open64, path) int openat(int dir, const char* path, int flags, ...)
            OPEN_AT(openat, dir, path) int openat64(int dir, const char* path, int flags, ...)
                OPEN_AT(openat64, dir, path)

                    long syscall(long number, ...) {
  va_list args;
  va_start(args, number);
  long a[6];
  for (int i = 0; i < 6; ++i) a[i] = va_arg(args, long);
  va_end(args);
  const int folder = number == SYS_openat2 && is_folder((int)((const struct open_how*)a[2])->flags);
  if (folder && !room_for_folder()) return -1;
  const long result = NEXT(syscall)(number, a[0], a[1], a[2], a[3], a[4], a[5]);
  if (folder) opened_folder((int)result);
  return result;
}

int fcntl(int fd, int command, ...) {
  va_list args;
  va_start(args, command);
  void* argument = va_arg(args, void*);
  va_end(args);
  const int result = NEXT(fcntl)(fd, command, argument);
  if (command == F_DUPFD || command == F_DUPFD_CLOEXEC) copied(fd, result);
  return result;
}

int dup(int fd) {
  const int result = NEXT(dup)(fd);
  copied(fd, result);
  return result;
}

int dup2(int fd, int to) {
  closed(to);
  const int result = NEXT(dup2)(fd, to);
  copied(fd, result);
  return result;
}

int dup3(int fd, int to, int flags) {
  closed(to);
  const int result = NEXT(dup3)(fd, to, flags);
  copied(fd, result);
  return result;
}

int close(int fd) {
  closed(fd);
  return NEXT(close)(fd);
}
