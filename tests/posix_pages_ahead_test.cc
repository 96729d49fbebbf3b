// The pages of a mapped file that are asked for are faulted in by the
// thread, in the mapping it was last given, those left behind leave the
// mapping, and neither changes a byte of the file.
#include "platform/posix_pages_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/temp_tree.h"

namespace hankaku {
namespace {

const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
constexpr size_t kPages = 64;

// A new file of kPages pages, all of them holes; -1 where it cannot be made.
int FileOfHoles(const TempTree& place) {
  const std::string path = place.Path("journal");
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0 && ftruncate(fd, static_cast<off_t>(kPages * kPage)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A shared mapping of the whole file, which faults in only the pages it is
// asked for: no read-ahead brings the neighbours of a page into memory.
char* Map(int fd) {
  void* map = mmap(nullptr, kPages * kPage, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return nullptr;
  madvise(map, kPages * kPage, MADV_RANDOM);
  return static_cast<char*>(map);
}

// How many of the `count` pages from page `first` on are in memory.
size_t Resident(char* map, size_t first, size_t count) {
  std::vector<unsigned char> in(count);
  if (mincore(map + first * kPage, count * kPage, in.data()) != 0) return 0;
  return static_cast<size_t>(
      std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
}

// Waits, boundedly, for the pages to be faulted in by the thread.
bool BecomeResident(char* map, size_t first, size_t count) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Resident(map, first, count) != count) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The bytes of the mapping at `map` in this process's memory, as
// /proc/self/smaps counts them; SIZE_MAX where it is not found.
size_t MappedBytes(const char* map) {
  char start[32];
  std::snprintf(start, sizeof start, "%08lx-", reinterpret_cast<unsigned long>(map));
  std::ifstream smaps("/proc/self/smaps");
  bool in_mapping = false;
  for (std::string line; std::getline(smaps, line);) {
    if (!in_mapping) {
      in_mapping = line.rfind(start, 0) == 0;
    } else if (line.rfind("Rss:", 0) == 0) {
      return std::stoul(line.substr(4)) * 1024;
    }
  }
  return SIZE_MAX;
}

TEST(PagesAheadTest, TheAskedPagesAreFaultedInInTheLatestMappingAndKeepTheirBytes) {
  TempTree place;
  const int fd = FileOfHoles(place);
  ASSERT_GE(fd, 0);
  // A record in its first page.
  const std::string record = "batch\t1\t0\td\t1\n";
  ASSERT_EQ(pwrite(fd, record.data(), record.size(), 0), static_cast<ssize_t>(record.size()));
  char* first = Map(fd);
  ASSERT_NE(first, nullptr);
  if (madvise(first, kPage, MADV_POPULATE_WRITE) != 0) {
    GTEST_SKIP() << "this kernel does not fault pages in on request";
  }
  ASSERT_EQ(Resident(first, 1, kPages - 1), 0u);

  {
    PagesAhead pages;
    pages.Moved(first, 0);
    pages.Want(kPages / 2 * kPage, 0);
    EXPECT_TRUE(BecomeResident(first, 1, kPages / 2 - 1));

    // Once Moved returns, the mapping before may go.
    char* second = Map(fd);
    ASSERT_NE(second, nullptr);
    pages.Moved(second, kPages / 2 * kPage);
    munmap(first, kPages * kPage);
    pages.Want(kPages * kPage, kPages / 2 * kPage);
    EXPECT_TRUE(BecomeResident(second, kPages / 2, kPages / 2));
    munmap(second, kPages * kPage);
  }

  std::string bytes(kPages * kPage, 'x');
  ASSERT_EQ(pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  close(fd);
  EXPECT_EQ(bytes.substr(0, record.size()), record);
  EXPECT_EQ(bytes.find_first_not_of('\0', record.size()), std::string::npos);
}

TEST(PagesAheadTest, ThePagesLeftBehindLeaveTheMappingAndKeepTheirBytes) {
  TempTree place;
  const int fd = FileOfHoles(place);
  ASSERT_GE(fd, 0);
  char* map = Map(fd);
  ASSERT_NE(map, nullptr);
  // Records stored into the first half, as the journal's appends store them.
  for (size_t page = 0; page < kPages / 2; ++page)
    map[page * kPage] = static_cast<char>('a' + page % 26);
  ASSERT_GE(MappedBytes(map), kPages / 2 * kPage);

  {
    PagesAhead pages;
    pages.Moved(map, 0);
    pages.Want(kPages / 2 * kPage, kPages / 2 * kPage);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (MappedBytes(map) != 0 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(MappedBytes(map), 0u);
  }
  munmap(map, kPages * kPage);

  std::string bytes(kPages / 2 * kPage, 'x');
  ASSERT_EQ(pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  close(fd);
  for (size_t page = 0; page < kPages / 2; ++page) {
    EXPECT_EQ(bytes[page * kPage], static_cast<char>('a' + page % 26)) << "page " << page;
  }
}

}  // namespace
}  // namespace hankaku
