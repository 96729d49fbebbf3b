// The Browse command: the shell's folder chooser, opened on "C:\", puts the
// chosen folder (or nothing, when cancelled) into the folder box.
#pragma once

#include <windows.h>

void OnBrowse(HWND dialog);

// Shows the chooser owned by `owner` and writes the chosen folder's path
// into `buffer` (MAX_PATH units). False when cancelled or when the choice
// has no file-system path; `buffer` is then empty.
bool ChooseFolder(HWND owner, wchar_t* buffer);

// Selects g_initialFolder when the chooser opens; always returns 0.
int CALLBACK BrowseCallback(HWND chooser, UINT message, LPARAM lParam, LPARAM data);
