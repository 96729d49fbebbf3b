#include "ui/dialog_reporter.h"

#include <windows.h>

#include <string>

#include "engine/convert_name.h"
#include "platform/wide_text.h"
#include "res/resource.h"
#include "ui/app_state.h"

// The box has no owner, so the dialog stays enabled while it is open.
void DialogReporter::ShowNotConverted(const char16_t* old_path, const char16_t* new_path) const {
  if (exiting_.load(std::memory_order_relaxed)) return;
  MessageBoxW(nullptr, hankaku::AsWide(new_path), hankaku::AsWide(old_path), MB_OK);
}

void DialogReporter::Converted(const char16_t* new_path) {
  SendMessageW(GetDlgItem(g_hDialog, IDC_RESULT_LIST), LB_ADDSTRING, 0,
               reinterpret_cast<LPARAM>(hankaku::AsWide(new_path)));
}

void DialogReporter::RenameFailed(const char16_t* old_path, const char16_t* new_path,
                                  hankaku::FsError) {
  ShowNotConverted(old_path, new_path);
}

void DialogReporter::Skipped(std::u16string_view folder, std::u16string_view name) {
  // The paths as the run would have built them, had they fitted MAX_PATH.
  std::u16string old_path(folder);
  old_path += u'\\';
  const size_t name_pos = old_path.size();
  old_path += name;
  std::u16string new_path = old_path;
  if (hankaku::ConvertName(new_path.data() + name_pos)) {
    ShowNotConverted(old_path.c_str(), new_path.c_str());
  }
}
