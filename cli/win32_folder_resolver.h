// FOLDER for hankaku-cli.exe: resolved as Windows resolves it and checked
// once, then reached through its extended-length path.
#pragma once

#include "cli/run_cli.h"
#include "platform/win32_file_system.h"

namespace hankaku {

class Win32FolderResolver final : public FolderResolver {
 public:
  explicit Win32FolderResolver(Win32FileSystem& fs) : fs_(fs) {}

  std::u16string Resolve(const std::u16string& typed, std::u16string& error) override;

 private:
  Win32FileSystem& fs_;
};

}  // namespace hankaku
