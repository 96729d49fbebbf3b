#include "ui/folder_chooser.h"

#include <shlobj.h>

#include "res/resource.h"
#include "ui/app_state.h"

void OnBrowse(HWND dialog) {
  ResetInitialFolder();
  wchar_t folder[MAX_PATH];
  ChooseFolder(dialog, folder);
  SetWindowTextW(GetDlgItem(dialog, IDC_FOLDER_EDIT), folder);
}

bool ChooseFolder(HWND owner, wchar_t* buffer) {
  BROWSEINFOW info = {};
  info.hwndOwner = owner;
  info.pidlRoot = nullptr;  // the whole namespace, from the desktop down
  info.pszDisplayName = buffer;
  info.lpszTitle = L"保存するフォルダの選択";
  info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
  info.lpfn = BrowseCallback;
  info.lParam = 0;
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
  bool found = false;
  if (item != nullptr) {
    found = SHGetPathFromIDListW(item, buffer) != FALSE;
    CoTaskMemFree(item);
  }
  // Without a path the buffer would hold the item's display name, which a
  // later Convert would take as a folder relative to the current one.
  if (!found) buffer[0] = 0;
  return found;
}

int CALLBACK BrowseCallback(HWND chooser, UINT message, LPARAM, LPARAM) {
  if (message == BFFM_INITIALIZED) {
    SendMessageW(chooser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(g_initialFolder));
  }
  return 0;
}
