// Control IDs of the dialog DLG1, shared by the resource script and the code.
#pragma once

#define IDC_RESULT_LIST 2001
#define IDC_FOLDER_EDIT 2002
#define IDC_BROWSE 2003
