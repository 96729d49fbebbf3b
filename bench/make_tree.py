#!/usr/bin/env python3
"""Writes a reproducible tree of file and folder names for the benchmark.

Given a number of entries and a seed, the tree by default nests down to 12
levels, has one very wide folder holding a fifth of all entries, makes 8% of
the other entries folders, and uses names of realistic length that mix
Japanese text, ASCII, full-width letters and digits and protected characters;
about half of the names need conversion. A Shape changes each of these. No
two names of one folder convert to the same name: each ends in '#' and its
index within the folder, and '#' (full-width or not) occurs nowhere else.
"""
import argparse
import dataclasses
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

# How many words a name has, besides its index and extension.
NAME_PARTS = {"short": (1, 1), "mixed": (1, 3), "long": (3, 6)}


@dataclasses.dataclass(frozen=True)
class Shape:
    folders: float = 0.08  # share of folders among the entries outside the widest folder
    wide: float = 0.2  # share of all entries in the widest folder
    depth: int = 12  # deepest level an item is made at
    names: str = "mixed"  # a key of NAME_PARTS
    converts: float = 0.5  # share of names holding something that converts
    near: float = 0.7  # share of items made near a recent folder: higher nests deeper


def make_name(rng, index, is_folder, shape):
    """A name; `shape.converts` of them hold something that converts."""
    converts = rng.random() < shape.converts
    parts = [rng.choice(JAPANESE + ASCII + PROTECTED)
             for _ in range(rng.randint(*NAME_PARTS[shape.names]))]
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


def write_tree(root, entries, seed, shape=Shape()):
    rng = random.Random(seed)
    os.makedirs(root)
    counts = {root: 0}  # entries made so far in each folder
    depth = {root: 0}  # the root's items are at depth 1
    folders = [root]  # those that may hold another folder
    recent = [root]  # recently made ones: items land near them, so the tree gets deep

    def add(parent, is_folder):
        name = make_name(rng, counts[parent], is_folder, shape)
        counts[parent] += 1
        path = os.path.join(parent, name)
        if is_folder:
            os.mkdir(path)
            counts[path] = 0
            depth[path] = depth[parent] + 1
            if depth[path] < shape.depth:
                folders.append(path)
                recent.append(path)
                del recent[:-40]
        else:
            os.close(os.open(path, os.O_CREAT | os.O_WRONLY, 0o644))
        return path

    wide = add(root, True)
    wide_entries = int(entries * shape.wide + 1e-9)
    for _ in range(wide_entries):
        add(wide, False)
    for _ in range(entries - wide_entries - 1):
        parent = rng.choice(recent if rng.random() < shape.near else folders)
        add(parent, rng.random() < shape.folders)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="folder to create; must not exist")
    parser.add_argument("--entries", type=int, default=200_000)
    parser.add_argument("--seed", type=int, default=1)
    default = Shape()
    for field in dataclasses.fields(Shape):
        parser.add_argument("--" + field.name, type=field.type,
                            default=getattr(default, field.name),
                            choices=list(NAME_PARTS) if field.name == "names" else None)
    args = parser.parse_args()
    shape = Shape(**{field.name: getattr(args, field.name) for field in dataclasses.fields(Shape)})
    write_tree(args.root, args.entries, args.seed, shape)


if __name__ == "__main__":
    main()
