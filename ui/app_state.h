// The dialog program's process-wide state. There is one thread, which
// writes and reads both.
#pragma once

#include <windows.h>

// The folder the folder box starts with and the chooser selects first:
// always "C:\".
extern wchar_t g_initialFolder[MAX_PATH];

// The dialog's window, stored when it initialises; the conversion reaches
// the result list through it.
extern HWND g_hDialog;

// Sets g_initialFolder to "C:\".
void ResetInitialFolder();
