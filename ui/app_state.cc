/*
 * Holds the shared dialog state; the folder text is empty until ResetInitialFolder runs.
 */
#include "ui/app_state.h"

wchar_t g_initialFolder[MAX_PATH];
HWND g_hDialog;

void ResetInitialFolder() { lstrcpynW(g_initialFolder, L"C:\\", MAX_PATH); }
