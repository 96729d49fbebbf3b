#!/usr/bin/env python3
"""What a user would write instead: os.walk bottom-up and os.rename."""
import os
import sys

PROTECTED = "￥／：＊？＜＞｜｛｝％（）＆”～＼"
TABLE = {cp: cp - 0xFEE0 for cp in range(0xFF01, 0xFF5E) if chr(cp) not in PROTECTED}
TABLE[0x3000] = 0x20

for folder, subfolders, files in os.walk(sys.argv[1], topdown=False):
    for name in subfolders + files:
        new = name.translate(TABLE)
        if new != name:
            os.rename(os.path.join(folder, name), os.path.join(folder, new))
