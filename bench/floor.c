/* The least a program can do for the whole job: each folder read with
 * getdents64 through a descriptor opened relative to its parent, names
 * converted in UTF-8 as they come, each changed item renamed by descriptor
 * with RENAME_NOREPLACE once the folder's contents are done (where the file
 * system refuses the flag, or hard links too, as hankaku does without them).
 * No tree is kept
 * and no path is ever built. The benchmark's yardstick, not a product.
 *
 *   floor FOLDER          one thread, depth first
 *   floor -j T FOLDER     T threads: each folder is a task, listed by
 *                         whichever thread takes it, and its items are
 *                         renamed by the thread that finishes its last
 *                         subfolder. Leaves the same tree.
 *
 * The system calls go through their glibc wrappers, so that an LD_PRELOAD
 * shim (latency_shim.c) sees them as it sees hankaku-cli's. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

static const unsigned kProtected[] = {0xFFE5, 0xFF0F, 0xFF1A, 0xFF0A, 0xFF1F, 0xFF1C,
                                      0xFF1E, 0xFF5C, 0xFF5B, 0xFF5D, 0xFF05, 0xFF08,
                                      0xFF09, 0xFF06, 0x201D, 0xFF5E, 0xFF3C};

static int is_protected(unsigned cp) {
  for (size_t i = 0; i < sizeof kProtected / sizeof kProtected[0]; ++i) {
    if (kProtected[i] == cp) return 1;
  }
  return 0;
}

/* Writes the converted name to out; returns 1 when it differs. */
static int convert(const char* in, char* out) {
  int changed = 0;
  const unsigned char* p = (const unsigned char*)in;
  while (*p) {
    if (p[0] == 0xEF && (p[1] == 0xBC || p[1] == 0xBD) && (p[2] & 0xC0) == 0x80) {
      unsigned cp = 0xFF00 + (p[1] == 0xBD ? 0x40 : 0) + (p[2] & 0x3F);
      if (cp >= 0xFF01 && cp <= 0xFF5D && !is_protected(cp)) {
        *out++ = (char)(cp - 0xFEE0);
        p += 3;
        changed = 1;
        continue;
      }
    } else if (p[0] == 0xE3 && p[1] == 0x80 && p[2] == 0x80) {
      *out++ = ' ';
      p += 3;
      changed = 1;
      continue;
    }
    *out++ = (char)*p++;
  }
  *out = 0;
  return changed;
}

static atomic_long failures;

/* Reads the whole listing of `dir` into a buffer of the caller's to free. */
static size_t read_listing(int dir, char** listing) {
  size_t size = 0, capacity = 1 << 16;
  char* entries = malloc(capacity);
  for (;;) {
    if (capacity - size < 32768) entries = realloc(entries, capacity *= 2);
    ssize_t n = getdents64(dir, entries + size, capacity - size);
    if (n <= 0) break;
    size += (size_t)n;
  }
  *listing = entries;
  return size;
}

static int is_dot(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

/* Steps through a listing's items, "." and ".." left out. */
static struct dirent64* next_item(const char* entries, size_t size, size_t* at) {
  while (*at < size) {
    struct dirent64* item = (struct dirent64*)(entries + *at);
    *at += item->d_reclen;
    if (!is_dot(item->d_name)) return item;
  }
  return NULL;
}

/* Whether the item is a folder. Where the listing does not say (DT_UNKNOWN:
 * sshfs, for a folder it has listed before on the same mount), the item is
 * looked at, and the answer written into the listing for the renames. */
static int is_folder(int dir, struct dirent64* item) {
  if (item->d_type == DT_UNKNOWN) {
    struct stat status;
    const int folder =
        fstatat(dir, item->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
    item->d_type = folder ? DT_DIR : DT_REG;
  }
  return item->d_type == DT_DIR;
}

/* Set once a file system has refused RENAME_NOREPLACE (as sshfs does): the
 * renames then go straight to what replaces nothing without it, a hard link
 * and a removal, or for a folder a rename after a look-up. */
static atomic_int refused;
/* Set once it has refused a hard link to a file too (as smbnetfs does, with
 * EPERM): every rename is then a rename after a look-up, as hankaku's are. */
static atomic_int links_refused;

static int checked_rename(int dir, const char* from, const char* to) {
  struct stat status;
  return fstatat(dir, to, &status, AT_SYMLINK_NOFOLLOW) == 0 ? -1 : renameat(dir, from, dir, to);
}

static int rename_without_flag(int dir, const char* from, const char* to, int is_folder) {
  if (is_folder || links_refused) return checked_rename(dir, from, to);
  if (linkat(dir, from, dir, to, 0) == 0) return unlinkat(dir, from, 0);
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK &&
      errno != ENOSYS) {
    return -1;
  }
  links_refused = 1;
  return checked_rename(dir, from, to);
}

static void rename_item(int dir, const struct dirent64* item) {
  char converted[1024];
  if (!convert(item->d_name, converted)) return;
  if (!refused) {
    if (renameat2(dir, item->d_name, dir, converted, RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL) {
      ++failures;
      return;
    }
    refused = 1;
  }
  if (rename_without_flag(dir, item->d_name, converted, item->d_type == DT_DIR) != 0) ++failures;
}

static void rename_items(int dir, const char* entries, size_t size) {
  size_t at = 0;
  for (struct dirent64* item; (item = next_item(entries, size, &at));) rename_item(dir, item);
}

static void process(int dir) {
  char* entries;
  size_t size = read_listing(dir, &entries);
  size_t at = 0;
  for (struct dirent64* item; (item = next_item(entries, size, &at));) {
    if (is_folder(dir, item)) {
      int sub = openat(dir, item->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) {
        process(sub);
        close(sub);
      }
    }
    rename_item(dir, item);
  }
  free(entries);
}

/* The parallel walk. A folder stays open, with its listing, until its items
 * are renamed: its subfolders are opened relative to it by the names in that
 * listing. */
struct folder {
  struct folder* parent;
  const char* name; /* in the parent's listing */
  int fd;
  char* entries;
  size_t size;
  atomic_int pending;  /* subfolders not finished, plus one while listing */
  struct folder* next; /* in the stack of folders to list */
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t wake = PTHREAD_COND_INITIALIZER;
static struct folder* to_list; /* last in, first out: keeps few folders open */
static int done;

static void push(struct folder* folder) {
  pthread_mutex_lock(&lock);
  folder->next = to_list;
  to_list = folder;
  pthread_cond_signal(&wake);
  pthread_mutex_unlock(&lock);
}

/* Renames the folder's items, then those of each ancestor whose last
 * unfinished subfolder this was. */
static void finish(struct folder* folder) {
  while (folder) {
    rename_items(folder->fd, folder->entries, folder->size);
    if (folder->fd >= 0) close(folder->fd);
    free(folder->entries);
    struct folder* parent = folder->parent;
    free(folder);
    if (parent == NULL) {
      pthread_mutex_lock(&lock);
      done = 1;
      pthread_cond_broadcast(&wake);
      pthread_mutex_unlock(&lock);
      return;
    }
    if (atomic_fetch_sub(&parent->pending, 1) != 1) return;
    folder = parent;
  }
}

static void list(struct folder* folder) {
  if (folder->parent) {
    folder->fd =
        openat(folder->parent->fd, folder->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  folder->entries = NULL;
  folder->size = folder->fd >= 0 ? read_listing(folder->fd, &folder->entries) : 0;
  size_t at = 0;
  for (struct dirent64* item; (item = next_item(folder->entries, folder->size, &at));) {
    if (!is_folder(folder->fd, item)) continue;
    struct folder* sub = malloc(sizeof *sub);
    sub->parent = folder;
    sub->name = item->d_name;
    atomic_init(&sub->pending, 1);
    atomic_fetch_add(&folder->pending, 1);
    push(sub);
  }
  if (atomic_fetch_sub(&folder->pending, 1) == 1) finish(folder);
}

static void* worker(void* unused) {
  (void)unused;
  for (;;) {
    pthread_mutex_lock(&lock);
    while (to_list == NULL && !done) pthread_cond_wait(&wake, &lock);
    struct folder* folder = to_list;
    if (folder) to_list = folder->next;
    pthread_mutex_unlock(&lock);
    if (folder == NULL) return NULL;
    list(folder);
  }
}

static void process_in_parallel(int root, int threads) {
  /* Every listed folder not yet finished holds a descriptor. */
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  struct folder* top = malloc(sizeof *top);
  top->parent = NULL;
  top->name = NULL;
  top->fd = root;
  atomic_init(&top->pending, 1);
  push(top);
  pthread_t* ids = malloc(sizeof *ids * (size_t)threads);
  for (int i = 0; i < threads; ++i) pthread_create(&ids[i], NULL, worker, NULL);
  for (int i = 0; i < threads; ++i) pthread_join(ids[i], NULL);
  free(ids);
}

int main(int argc, char** argv) {
  int threads = 0;
  if (argc == 4 && strcmp(argv[1], "-j") == 0) {
    threads = atoi(argv[2]);
    argv += 2;
    argc -= 2;
  }
  if (argc != 2 || threads < 0) {
    fprintf(stderr, "usage: floor [-j THREADS] FOLDER\n");
    return 2;
  }
  int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    perror(argv[1]);
    return 2;
  }
  if (threads == 0) {
    process(root);
    close(root);
  } else {
    process_in_parallel(root, threads); /* closes the root */
  }
  return failures == 0 ? 0 : 1;
}
