// The dialog procedure of DLG1: Convert runs the conversion on the folder
// box's text, Browse opens the folder chooser, Exit and Esc end the dialog.
#pragma once

#include <windows.h>

INT_PTR CALLBACK ConvertDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
