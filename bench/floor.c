/* The least a program can do for the whole job: each folder read with
 * getdents64 through a descriptor opened relative to its parent, names
 * converted in UTF-8 as they come, each changed item renamed by descriptor
 * with RENAME_NOREPLACE once the folder's contents are done. No tree is kept
 * and no path is ever built. The benchmark's yardstick, not a product. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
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

struct linux_dirent64 {
  unsigned long long d_ino;
  long long d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

static long failures;

static void process(int dir) {
  size_t size = 0, capacity = 1 << 16;
  char* entries = malloc(capacity);
  for (;;) {
    if (capacity - size < 32768) entries = realloc(entries, capacity *= 2);
    long n = syscall(SYS_getdents64, dir, entries + size, capacity - size);
    if (n <= 0) break;
    size += (size_t)n;
  }
  char converted[1024];
  for (size_t at = 0; at < size;) {
    struct linux_dirent64* item = (struct linux_dirent64*)(entries + at);
    at += item->d_reclen;
    const char* name = item->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    if (item->d_type == DT_DIR) {
      int sub = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) {
        process(sub);
        close(sub);
      }
    }
    if (convert(name, converted) && renameat2(dir, name, dir, converted, RENAME_NOREPLACE) != 0) {
      ++failures;
    }
  }
  free(entries);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: floor FOLDER\n");
    return 2;
  }
  int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    perror(argv[1]);
    return 2;
  }
  process(root);
  close(root);
  return failures == 0 ? 0 : 1;
}
