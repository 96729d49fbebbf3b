// The process entry (wWinMain, as -municode names WinMain): the dialog DLG1
// is the only window, and its modal loop the process's main loop.
#include <windows.h>

#include "ui/app_state.h"
#include "ui/convert_dialog.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  ResetInitialFolder();
  // The folder chooser is a COM client and needs a single-threaded apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  DialogBoxParamW(instance, L"DLG1", nullptr, ConvertDialogProc, 0);
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}
