// The pages of a mapped file that are asked for are faulted in by the
// thread, in the mapping it was last given, and faulting them changes no
// byte of the file.
#include "platform/posix_pages_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/temp_tree.h"

namespace hankaku {
namespace {

const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
constexpr size_t kPages = 64;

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

TEST(PagesAheadTest, TheAskedPagesAreFaultedInInTheLatestMappingAndKeepTheirBytes) {
  TempTree place;
  const std::string path = place.Path("journal");
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  // A file with holes, and a record in its first page.
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kPages * kPage)), 0);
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
    pages.Want(kPages / 2 * kPage);
    EXPECT_TRUE(BecomeResident(first, 1, kPages / 2 - 1));

    // Once Moved returns, the mapping before may go.
    char* second = Map(fd);
    ASSERT_NE(second, nullptr);
    pages.Moved(second, kPages / 2 * kPage);
    munmap(first, kPages * kPage);
    pages.Want(kPages * kPage);
    EXPECT_TRUE(BecomeResident(second, kPages / 2, kPages / 2));
    munmap(second, kPages * kPage);
  }

  std::string bytes(kPages * kPage, 'x');
  ASSERT_EQ(pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  close(fd);
  EXPECT_EQ(bytes.substr(0, record.size()), record);
  EXPECT_EQ(bytes.find_first_not_of('\0', record.size()), std::string::npos);
}

}  // namespace
}  // namespace hankaku
