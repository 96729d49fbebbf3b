#include "ui/convert_dialog.h"

#include <atomic>

#include "engine/run_conversion.h"
#include "platform/wide_text.h"
#include "platform/win32_file_system.h"
#include "res/resource.h"
#include "ui/app_state.h"
#include "ui/dialog_reporter.h"
#include "ui/folder_chooser.h"

namespace {

// A run's message boxes pump the dialog's messages while they are open; a
// Convert pressed meanwhile is ignored, since a second run would rename the
// tree the first one has read and is still renaming.
bool converting = false;

// Set by IDCANCEL: Exit, Esc or Alt+F4. Exit and Alt+F4 reach the dialog
// also while a box of a run is open, through the box's message loop on the
// run's own thread (that loop reads only the box's keys as a dialog's, so
// Esc does not): the run then makes no rename and shows no box after it.
std::atomic<bool> exiting = false;

void OnConvert(HWND dialog) {
  if (converting) return;
  const HWND edit = GetDlgItem(dialog, IDC_FOLDER_EDIT);
  // A longer text would be cut to MAX_PATH - 1 units, which name another
  // folder than the one typed: it runs nothing, as a folder that is not
  // there. An empty one runs nothing either.
  if (GetWindowTextLengthW(edit) >= MAX_PATH) return;
  wchar_t folder[MAX_PATH] = {};
  GetWindowTextW(edit, folder, MAX_PATH);
  hankaku::Win32FileSystem fs;
  DialogReporter reporter(exiting);
  hankaku::RunOptions options;
  options.stop = &exiting;
  converting = true;
  hankaku::RunConversion(hankaku::AsUtf16(folder), fs, reporter, options);
  converting = false;
}

}  // namespace

INT_PTR CALLBACK ConvertDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      g_hDialog = dialog;
      SetWindowTextW(GetDlgItem(dialog, IDC_FOLDER_EDIT), g_initialFolder);
      return TRUE;  // the focus goes to Convert, the first control with a tab stop
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          OnConvert(dialog);
          return TRUE;
        case IDCANCEL:
          exiting = true;
          EndDialog(dialog, 0);
          // The open box ends too: its loop and the dialog's each end on
          // WM_QUIT and post it again for the loop around them.
          if (converting) PostQuitMessage(0);
          return FALSE;
        case IDC_BROWSE:
          OnBrowse(dialog);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}
