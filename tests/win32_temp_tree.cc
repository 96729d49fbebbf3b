/*
 * Makes, lists and removes real folders and files for the tests. Paths relative to the root are
 * joined to it by Path and given their "\\?\" prefix by WidePath before they reach Win32. Items,
 * Contents and the destructor share one recursive Walk and differ only in what they do at each
 * item. Failures while building the tree throw, so a test never runs on a partly made one.
 */
#include "tests/win32_temp_tree.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "platform/wide_text.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

// Windows takes a path with this prefix literally, so `path` must be absolute, with backslashes
// and no "." or ".." parts.
std::wstring WidePath(const std::string& path) {
  return L"\\\\?\\" + std::wstring(AsWide(Utf16(path).c_str()));
}

// Visits every item beneath `folder` (a "\\?\" path), each folder after its
// contents, so the walk can also remove them. Links are not followed.
template <class Visit>
void Walk(const std::wstring& folder, const std::string& prefix, const Visit& visit) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  // The listing is complete and the search closed before the first visit, because a visit may
  // delete items and an open search would keep the folder from being removed.
  std::vector<std::pair<std::wstring, DWORD>> items;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") items.emplace_back(name, found.dwFileAttributes);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  for (const auto& [name, attributes] : items) {
    const std::wstring path = folder + L"\\" + name;
    // Without the reparse-point test a junction could lead the walk, and with it the removal, out
    // of the tree.
    const bool is_folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    const std::string relative = prefix + Utf8(AsUtf16(name.c_str()));
    if (is_folder) Walk(path, relative + "\\", visit);
    visit(path, relative, is_folder);
  }
}

// Walk adds its own separator, and a doubled one isn't merged after "\\?\". A drive's root "X:\"
// is the case that needs this.
std::wstring TrimSeparator(std::wstring path) {
  if (path.back() == L'\\') path.pop_back();
  return path;
}

}  // namespace

Win32TempTree::Win32TempTree() : owns_root_(true) {
  wchar_t temp[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, temp);
  if (length == 0 || length >= MAX_PATH) throw std::runtime_error("no temporary folder");
  // The process id keeps parallel test programs apart, and the counter separates trees within one
  // process. Only a name already taken leads to another attempt, so other errors can't loop
  // forever.
  for (unsigned attempt = 0;; ++attempt) {
    const std::wstring folder = std::wstring(temp) + L"hankaku-test-" +
                                std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(attempt);
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
      root_ = Utf8(AsUtf16(folder.c_str()));
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot make a folder");
  }
}

Win32TempTree::Win32TempTree(std::string root) : root_(std::move(root)), owns_root_(false) {
  const DWORD attributes = GetFileAttributesW(WidePath(root_).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    throw std::runtime_error(root_ + " is not a folder");
  }
  // Throwing from the constructor means the destructor never runs, so a folder that already holds
  // something isn't emptied.
  if (!Items().empty()) throw std::runtime_error(root_ + " is not empty");
}

Win32TempTree::~Win32TempTree() {
  const std::wstring root = TrimSeparator(WidePath(root_));
  Walk(root, "", [](const std::wstring& path, const std::string&, bool is_folder) {
    // Windows refuses to delete a read-only file, so the attributes are reset first.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    is_folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
  });
  if (owns_root_) RemoveDirectoryW(root.c_str());
}

std::string Win32TempTree::Path(const std::string& relative) const {
  return root_.back() == '\\' ? root_ + relative : root_ + "\\" + relative;
}

// Creates each level from the top down: "a\b\c" makes "a", "a\b", then the whole path once no
// separator is left. Levels that already exist are accepted, so chains may share their beginnings.
void Win32TempTree::Folder(const std::string& relative) const {
  for (size_t end = 0; end != std::string::npos;) {
    end = relative.find('\\', end + 1);
    const std::wstring path = WidePath(Path(relative.substr(0, end)));
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      throw std::runtime_error("cannot make " + relative);
    }
  }
}

// Each level uses its length plus one separator. With a root of 50 units and `units` 300, 250 are
// left: levels of 100, 100 and 47 use 101 + 101 + 48. `units` must exceed the root's length by at
// least 2, as the subtraction is unsigned, and the root mustn't end in a separator.
std::string Win32TempTree::FolderOfLength(size_t units) const {
  std::string relative;
  for (size_t left = units - Utf16(root_).size(); left > 0;) {
    size_t length = std::min<size_t>(100, left - 1);
    // With 102 left, a level of 100 would leave 1, enough for a separator but no name; 99 leaves
    // 2, which makes a last level of one unit.
    if (left - 1 - length == 1) --length;  // else no room for a last level
    relative += (relative.empty() ? "" : "\\") + std::string(length, 'd');
    left -= length + 1;
  }
  Folder(relative);
  return relative;
}

// The parent folder must exist and the name must be new, or this throws.
void Win32TempTree::File(const std::string& relative, const std::string& content) const {
  const HANDLE file = CreateFileW(WidePath(Path(relative)).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make " + relative);
  // Using the path as content makes each file recognisable after it has been renamed.
  const std::string& bytes = content.empty() ? relative : content;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), bytes.size(), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != bytes.size()) throw std::runtime_error("cannot write " + relative);
}

std::vector<std::string> Win32TempTree::Items() const {
  std::vector<std::string> items;
  Walk(TrimSeparator(WidePath(root_)), "",
       [&](const std::wstring&, const std::string& relative, bool is_folder) {
         items.push_back(relative + (is_folder ? "\\" : ""));
       });
  std::sort(items.begin(), items.end());
  return items;
}

// Names are left out, so a run that only renames leaves this map equal. Counting shows the loss of
// one of two files with the same content.
std::map<std::string, int> Win32TempTree::Contents() const {
  std::map<std::string, int> contents;
  Walk(TrimSeparator(WidePath(root_)), "",
       [&](const std::wstring& path, const std::string&, bool is_folder) {
         if (is_folder) return;
         const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr);
         std::string content;
         char buffer[4096];
         for (DWORD n; ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0;) {
           content.append(buffer, n);
         }
         CloseHandle(file);
         ++contents[content];
       });
  return contents;
}

}  // namespace hankaku
