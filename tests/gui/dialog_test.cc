// hankaku.exe as its users meet it, driven through window messages: the
// dialog's controls, Convert on prepared folders, the boxes for items that
// could not be renamed, the folder chooser, and the ways out.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/wide_text.h"
#include "res/resource.h"
#include "tests/gui/dialog_session.h"
#include "tests/gui/expected_dialog.h"
#include "tests/test_text.h"
#include "tests/win32_long_path_tree.h"
#include "tests/win32_temp_tree.h"

namespace hankaku::gui {
namespace {

using Lines = std::vector<std::string>;

// A push button's default state moves with the focus, so the live style is
// compared without it.
DWORD WithoutDefault(const char* class_name, DWORD style) {
  return std::string(class_name) == "Button" ? style & ~DWORD{BS_DEFPUSHBUTTON} : style;
}

TEST(DialogTest, StartsAsTheTemplateWithCDriveAndTheFocusOnConvert) {
  DialogSession session;
  EXPECT_EQ(WindowText(session.dialog()), kCaption);
  const DWORD style = GetWindowLongW(session.dialog(), GWL_STYLE);
  EXPECT_EQ(style & kDialogStyle, kDialogStyle);
  EXPECT_EQ(style & WS_SYSMENU, 0u) << "no close box";

  HWND control = GetWindow(session.dialog(), GW_CHILD);
  for (const ExpectedControl& expected : kControls) {
    SCOPED_TRACE(expected.text);
    ASSERT_NE(control, nullptr);
    wchar_t class_name[32];
    GetClassNameW(control, class_name, 32);
    EXPECT_EQ(Utf8(AsUtf16(class_name)), expected.class_name);
    EXPECT_EQ(static_cast<WORD>(GetWindowLongW(control, GWL_ID)), expected.id);
    EXPECT_EQ(WithoutDefault(expected.class_name, GetWindowLongW(control, GWL_STYLE)),
              WithoutDefault(expected.class_name, expected.style));
    EXPECT_EQ(WindowText(control), expected.id == IDC_FOLDER_EDIT ? "C:\\" : expected.text);
    control = GetWindow(control, GW_HWNDNEXT);
  }
  EXPECT_EQ(control, nullptr) << "more controls than the template's";

  GUITHREADINFO gui = {};
  gui.cbSize = sizeof gui;
  ASSERT_TRUE(GetGUIThreadInfo(session.thread_id(), &gui));
  EXPECT_EQ(gui.hwndFocus, session.control(IDOK));
  EXPECT_TRUE(session.ResultLines().empty());
}

TEST(DialogTest, ConvertRenamesOnDiskAndAppendsEachRunsNewPathsInOrder) {
  Win32TempTree first;
  first.Folder("ＡＢＣ");
  first.File("ＡＢＣ\\ｘ．ｔｘｔ");
  first.File("ｍｅｍｏ（１）．ｔｘｔ");
  Win32TempTree second;
  second.File("ｙ");
  DialogSession session;

  session.SetFolderText(first.root());
  EXPECT_TRUE(session.Convert().empty());
  const std::string r1 = first.root() + "\\";
  EXPECT_EQ(session.ResultLines(), (Lines{r1 + "ＡＢＣ\\x.txt", r1 + "ABC", r1 + "memo（1）.txt"}));
  EXPECT_EQ(first.Items(), (Lines{"ABC\\", "ABC\\x.txt", "memo（1）.txt"}));

  session.SetFolderText(second.root());
  EXPECT_TRUE(session.Convert().empty());
  EXPECT_EQ(session.ResultLines(),
            (Lines{r1 + "ＡＢＣ\\x.txt", r1 + "ABC", r1 + "memo（1）.txt", second.root() + "\\y"}));
  EXPECT_EQ(second.Items(), Lines{"y"});
}

TEST(DialogTest, AnEmptyFolderBoxConvertsNothing) {
  Win32TempTree tree;  // the program's current folder
  tree.File("ｅ");
  DialogSession session(tree.root());
  session.SetFolderText("");
  EXPECT_TRUE(session.Convert().empty());
  EXPECT_TRUE(session.ResultLines().empty());
  EXPECT_EQ(tree.Items(), Lines{"ｅ"});
}

TEST(DialogTest, AFailedFolderRenameShowsABoxAndTheRunGoesOnAfterOk) {
  Win32TempTree tree;
  tree.Folder("Ｄ");
  tree.File("Ｄ\\ｘ");
  tree.Folder("D");
  tree.File("ｚ");
  DialogSession session;
  session.SetFolderText(tree.root());
  const std::string r = tree.root() + "\\";
  const std::vector<Box> boxes = session.Convert([&](const Box&) {
    EXPECT_EQ(session.ResultLines(), Lines{r + "Ｄ\\x"}) << "the run waits for OK";
    // The box pumps the dialog's messages; a second Convert meanwhile is
    // ignored, so it returns without a box of its own to wait for.
    DWORD_PTR result;
    EXPECT_NE(
        SendMessageTimeoutW(session.dialog(), WM_COMMAND, IDOK, 0, SMTO_NORMAL, 10000, &result), 0)
        << "a second run started";
  });
  EXPECT_EQ(boxes, (std::vector<Box>{{r + "Ｄ", r + "D"}}));
  EXPECT_EQ(session.ResultLines(), (Lines{r + "Ｄ\\x", r + "z"}));
  EXPECT_EQ(tree.Items(), (Lines{"D\\", "z", "Ｄ\\", "Ｄ\\x"}));
}

// The box holds 259 units and more; the run gets at most 259. A text of 259
// is the path of a folder so deep that nothing in it fits MAX_PATH: its item
// is skipped, and the box for an item that was not renamed names it. (Wine
// lists such a folder; Windows, which limits the pattern "folder\*.*" to
// MAX_PATH too, would give an empty run and no box.) A longer text, whose
// first 259 units name that folder, names another one: it converts nothing
// and shows nothing, as a folder that is not there.
TEST(DialogTest, ATextLongerThan259UnitsConvertsNothing) {
  Win32TempTree tree;
  const std::string deep = tree.FolderOfLength(259);
  tree.File(deep + "\\ｆ");
  const std::string folder = tree.Path(deep);
  const std::vector<std::string> items = tree.Items();
  struct Case {
    std::string text;
    std::vector<Box> boxes;
  };
  const Case cases[] = {
      {folder, {{folder + "\\ｆ", folder + "\\f"}}},
      {folder + "\\", {}},
      {folder + "\\ｆ and more", {}},
      {folder + "\\" + std::string(40, 'x'), {}},
  };
  DialogSession session;
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16(c.text).size());
    session.SetFolderText(c.text);
    EXPECT_EQ(session.Convert(), c.boxes);
    EXPECT_TRUE(session.ResultLines().empty());
    EXPECT_EQ(tree.Items(), items);
  }
}

// The tree that hankaku-cli.exe converts completely: the dialog keeps to
// MAX_PATH and skips the folders beyond it whole, their items unrenamed.
TEST(DialogTest, OnATreePastMaxPathOnlyWhatFitsIsConverted) {
  Win32TempTree tree;
  const LongPathTree made = MakeLongPathTree(tree);
  std::vector<std::string> expected = tree.Items();
  std::replace(expected.begin(), expected.end(), std::string("ｎｅａｒ"), std::string("near"));
  std::sort(expected.begin(), expected.end());
  DialogSession session;
  session.SetFolderText(tree.root());
  EXPECT_TRUE(session.Convert().empty());  // the skipped folders' names do not convert
  EXPECT_EQ(session.ResultLines(), Lines{tree.Path("near")});
  EXPECT_EQ(tree.Items(), expected);
}

// The chooser that Browse opens: whatever the folder box holds, it selects
// "C:\" first, so OK at once gives "C:\"; Cancel empties the box.
TEST(DialogTest, BrowseOpensTheChooserOnCDriveAndCancelEmptiesTheBox) {
  DialogSession session;
  struct Case {
    int button;
    const char* result;
  };
  for (const Case& press : {Case{IDOK, "C:\\"}, Case{IDCANCEL, ""}}) {
    SCOPED_TRACE(press.button);
    session.SetFolderText("C:\\windows");
    PostMessageW(session.dialog(), WM_COMMAND, IDC_BROWSE, 0);
    const HWND chooser = session.WaitForOtherWindow();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(GetWindow(chooser, GW_OWNER), session.dialog());
    bool titled = false;
    for (HWND child = GetWindow(chooser, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      titled = titled || WindowText(child) == kChooserTitle;
    }
    EXPECT_TRUE(titled) << "no text " << kChooserTitle;
    PostMessageW(chooser, WM_COMMAND, press.button, 0);
    ASSERT_TRUE(session.WaitForClosed(chooser));
    EXPECT_EQ(WindowText(session.control(IDC_FOLDER_EDIT)), press.result);
  }
}

// The two ways out, as a person takes them: Esc on the focused Convert, or
// a click on Exit.
struct WayOut {
  const char* name;
  void (*press)(const DialogSession&);
};
const WayOut kWaysOut[] = {
    {"Esc",
     [](const DialogSession& session) {
       PostMessageW(session.control(IDOK), WM_KEYDOWN, VK_ESCAPE, 0);
     }},
    {"Exit",
     [](const DialogSession& session) { PostMessageW(session.control(IDCANCEL), BM_CLICK, 0, 0); }},
};

TEST(DialogTest, EscAndExitEndTheProcessWithExitCodeZero) {
  for (const WayOut& way : kWaysOut) {
    SCOPED_TRACE(way.name);
    DialogSession session;
    way.press(session);
    EXPECT_EQ(session.WaitForExit(), 0u);
  }
}

// A box is open for the first failure, and two more would follow, with a
// rename after them. Exit, and Alt+F4, which the dialog takes as Exit, end
// the process at once, the box with it: nothing more is renamed and no
// other box is shown. Esc does not reach the dialog while the box's message
// loop runs (only the box's own keys are read as a dialog's), so the run
// goes on as if it had not been pressed, the dialog in view.
TEST(DialogTest, ExitWhileABoxIsOpenEndsTheRunAndTheProcess) {
  struct Case {
    const char* name;
    void (*press)(const DialogSession&);
    bool ends;
  };
  const Case cases[] = {
      {"Exit", kWaysOut[1].press, true},
      {"Alt+F4",
       [](const DialogSession& session) {
         PostMessageW(session.control(IDOK), WM_SYSKEYDOWN, VK_F4, LPARAM{1} << 29);
       },
       true},
      {"Esc", kWaysOut[0].press, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Win32TempTree tree;
    tree.Folder("Ｄ");
    tree.File("Ｄ\\ｘ");
    tree.Folder("D");
    for (const char* name : {"ｐ", "p", "ｑ", "q", "ｚ"}) tree.File(name);
    DialogSession session;
    session.SetFolderText(tree.root());
    const std::string r = tree.root() + "\\";
    bool pressed = false;
    std::vector<Box> boxes = session.Convert([&](const Box&) {
      if (pressed) return;
      pressed = true;
      c.press(session);
      if (c.ends) {
        EXPECT_EQ(session.WaitForExit(), 0u) << "the process goes on";
      }
    });
    std::vector<Box> expected = {{r + "Ｄ", r + "D"}};
    Lines items = {"D\\", "p", "q", "Ｄ\\", "Ｄ\\x", "ｐ", "ｑ", "ｚ"};
    if (!c.ends) {
      EXPECT_TRUE(IsWindowVisible(session.dialog()));
      // The files' boxes come in the order Wine lists them.
      expected.push_back({r + "ｐ", r + "p"});
      expected.push_back({r + "ｑ", r + "q"});
      std::sort(boxes.begin() + 1, boxes.end(),
                [](const Box& a, const Box& b) { return a.caption < b.caption; });
      items.back() = "z";
      std::sort(items.begin(), items.end());
    }
    EXPECT_EQ(boxes, expected);
    EXPECT_EQ(tree.Items(), items);
  }
}

}  // namespace
}  // namespace hankaku::gui
