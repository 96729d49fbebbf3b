#!/usr/bin/env python3
"""Writes a reproducible tree of file and folder names for the benchmark.

Given a number of entries and a seed, the tree nests down to 12 levels, has
one very wide folder holding a fifth of all entries, and uses names of
realistic length that mix Japanese text, ASCII, full-width letters and digits
and protected characters; about half of the names need conversion. No two
names of one folder convert to the same name: each ends in '#' and its index
within the folder, and '#' (full-width or not) occurs nowhere else.
"""
import argparse
import os
import random

JAPANESE = ["議事録", "報告書", "見積書", "写真", "資料", "会議", "売上", "顧客",
            "東京", "大阪", "請求書", "企画", "ｶﾀﾛｸﾞ", "新規", "確認済"]
ASCII = ["report", "data", "final", "v2", "backup", "IMG", "draft", "2024", "copy"]
FULL_WIDTH = ["ＲＥＰＯＲＴ", "ｄａｔａ", "２０２４", "Ｑ３", "ｆｉｎａｌ", "ＩＭＧ",
              "ｖｅｒ２", "ＡＢＣ", "ｍｅｍｏ"]
PROTECTED = ["（１）", "￥", "～", "＆", "％", "｛済｝"]
GLUE = ["_", "-", " ", "", "　", "＿", "－"]  # the last three convert
PLAIN_GLUE = ["_", "-", " ", ""]
EXTENSIONS = [".txt", ".xlsx", ".pdf", ".jpg", "．ｔｘｔ", "．ｐｄｆ", ".docx", ""]
PLAIN_EXTENSIONS = [".txt", ".xlsx", ".pdf", ".jpg", ".docx", ""]

MAX_DEPTH = 12


def make_name(rng, index, is_folder):
    """A name; about half of them hold something that converts."""
    converts = rng.random() < 0.5
    parts = [rng.choice(JAPANESE + ASCII + PROTECTED) for _ in range(rng.randint(1, 3))]
    if converts:
        parts.insert(rng.randrange(len(parts) + 1), rng.choice(FULL_WIDTH))
        glue = rng.choice(GLUE)
        extension = rng.choice(EXTENSIONS)
    else:
        glue = rng.choice(PLAIN_GLUE)
        extension = rng.choice(PLAIN_EXTENSIONS)
    if is_folder:
        extension = ""
    return glue.join(parts) + "#" + str(index) + extension


def write_tree(root, entries, seed):
    rng = random.Random(seed)
    os.makedirs(root)
    counts = {root: 0}  # entries made so far in each folder
    depth = {root: 0}  # the root's items are at depth 1
    folders = [root]  # those that may hold another folder
    recent = [root]  # recently made ones: items land near them, so the tree gets deep

    def add(parent, is_folder):
        name = make_name(rng, counts[parent], is_folder)
        counts[parent] += 1
        path = os.path.join(parent, name)
        if is_folder:
            os.mkdir(path)
            counts[path] = 0
            depth[path] = depth[parent] + 1
            if depth[path] < MAX_DEPTH:
                folders.append(path)
                recent.append(path)
                del recent[:-40]
        else:
            os.close(os.open(path, os.O_CREAT | os.O_WRONLY, 0o644))
        return path

    wide = add(root, True)
    wide_entries = entries // 5
    for _ in range(wide_entries):
        add(wide, False)
    for _ in range(entries - wide_entries - 1):
        parent = rng.choice(recent if rng.random() < 0.7 else folders)
        add(parent, rng.random() < 0.08)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="folder to create; must not exist")
    parser.add_argument("--entries", type=int, default=200_000)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    write_tree(args.root, args.entries, args.seed)


if __name__ == "__main__":
    main()
