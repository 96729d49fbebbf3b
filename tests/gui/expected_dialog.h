// The dialog DLG1 as hankaku.exe must show it, written out independently of
// the resource script so that the tests can hold the built program to it.
#pragma once

#include <windows.h>

namespace hankaku::gui {

inline constexpr const char* kCaption = "フォルダー・ファイル名変換変換(全角→半角)";
inline constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
static_assert(kDialogStyle == 0x80C000C0);
inline constexpr const char* kFont = "ＭＳ Ｐゴシック";
inline constexpr WORD kFontPoints = 9;
inline constexpr short kDialogSize[2] = {380, 309};
inline constexpr const char* kChooserTitle = "保存するフォルダの選択";

struct ExpectedControl {
  const char* class_name;
  WORD id;
  const char* text;
  short x, y, cx, cy;
  DWORD style;
};

// In tab order.
inline constexpr ExpectedControl kControls[] = {
    {"Static", 0xFFFF, "変換フォルダー・ファイル名", 7, 12, 96, 18, 0x50000100},
    {"Button", 2003, "参照(&B)", 110, 7, 50, 14, 0x50000001},
    {"Edit", 2002, "", 14, 30, 353, 15, 0x50400080},
    {"Static", 0xFFFF, "変換されたフォルダー・ファイル", 7, 59, 96, 18, 0x50000100},
    {"ListBox", 2001, "ListBox", 7, 84, 366, 211, 0x50201000},
    {"Button", IDOK, "変換(&C)", 115, 288, 50, 14, 0x50010001},
    {"Button", IDCANCEL, "終了(&X)", 225, 288, 50, 14, 0x50010000},
};

}  // namespace hankaku::gui
