#!/usr/bin/env python3
"""Writes a reproducible tree of file and folder names for the benchmark.

Given a number of entries and a seed, the tree by default nests down to 12
levels, has one very wide folder holding a fifth of all entries, makes 8% of
the other entries folders, and uses names of realistic length that mix
Japanese text, ASCII, full-width letters and digits and protected characters;
about half of the names need conversion. A Shape changes each of these, and
can bound how many entries a folder holds; PRESETS names the shapes the
benchmarks use (--preset NAME, whose values the other options override). No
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
    # Folders of folders level by level ("13,20": 13 folders of 20 each), the
    # files spread over the deepest, at most `most` in each (0 for no bound);
    # the other fields but names and converts then do not apply.
    fanout: str = ""
    most: int = 0


# The shapes the benchmarks name: name → (description, shape).
PRESETS = {
    "generated": ("make_tree.py's own: 12 levels, a fifth in one folder, 8% of the rest folders",
                  Shape()),
    "many-folders": ("10% of the rest folders (16,000 at 200,000 entries), short names",
                     Shape(folders=0.10, names="short")),
    "small-folders": ("no wide folder, 8% folders (16,000 at 200,000 entries, 12.5 entries "
                      "each on average), short names",
                      Shape(wide=0.0, folders=0.08, names="short")),
    "shallow": ("3 levels, 2% in one folder, 4% folders, long names, 90% convert",
                Shape(depth=3, wide=0.02, folders=0.04, names="long", converts=0.9)),
    "deep": ("40 levels, nearly every item near a recent folder, short names",
             Shape(depth=40, near=0.95, folders=0.10, names="short", wide=0.05)),
    "slim-wide": ("make_tree.py's own with 2% in the widest folder (145 entries of 5,000)",
                  Shape(wide=0.02)),
    "narrow-folders": ("13 folders of 20 folders each, the files spread over those 260, "
                       "at most 25 entries in a folder",
                       Shape(fanout="13,20", most=25)),
    "few-converts": ("make_tree.py's own with 5% of the names converting",
                     Shape(converts=0.05)),
}


@dataclasses.dataclass
class Counts:
    """What a tree holds besides its root: every folder, and the names that convert."""
    entries: int = 0
    folders: int = 0
    converting: int = 0


def make_name(rng, index, is_folder, shape):
    """A name, and whether it converts; `shape.converts` of them do."""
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
    return glue.join(parts) + "#" + str(index) + extension, converts


class Writer:
    """Makes the items of a tree, with names drawn for their folders, and
    counts them."""

    def __init__(self, root, seed, shape):
        os.makedirs(root)
        self.rng, self.shape = random.Random(seed), shape
        self.counts = {}  # entries made so far in each folder
        self.made = Counts()

    def add(self, parent, is_folder):
        index = self.counts.get(parent, 0)
        name, converts = make_name(self.rng, index, is_folder, self.shape)
        self.counts[parent] = index + 1
        self.made.entries += 1
        self.made.folders += is_folder
        self.made.converting += converts
        path = os.path.join(parent, name)
        if is_folder:
            os.mkdir(path)
        else:
            os.close(os.open(path, os.O_CREAT | os.O_WRONLY, 0o644))
        return path


def write_tree(root, entries, seed, shape=Shape()):
    """Makes the tree at `root`; returns its Counts."""
    writer = Writer(root, seed, shape)
    if shape.fanout:
        return write_fanned_tree(writer, root, entries)
    rng = writer.rng
    depth = {root: 0}  # the root's items are at depth 1
    folders = [root]  # those that may hold another folder
    recent = [root]  # recently made ones: items land near them, so the tree gets deep

    def add(parent, is_folder):
        path = writer.add(parent, is_folder)
        if is_folder:
            depth[path] = depth[parent] + 1
            if depth[path] < shape.depth:
                folders.append(path)
                recent.append(path)
                del recent[:-40]
        return path

    wide = add(root, True)
    wide_entries = int(entries * shape.wide + 1e-9)
    for _ in range(wide_entries):
        add(wide, False)
    for _ in range(entries - wide_entries - 1):
        parent = rng.choice(recent if rng.random() < shape.near else folders)
        add(parent, rng.random() < shape.folders)
    return writer.made


def write_fanned_tree(writer, root, entries):
    """The tree of `shape.fanout`, each file in a deepest folder drawn from
    those not yet holding `shape.most`."""
    shape = writer.shape
    level = [root]
    for width in (int(part) for part in shape.fanout.split(",")):
        level = [writer.add(parent, True) for parent in level for _ in range(width)]
    open_folders = list(level)
    while writer.made.entries < entries:
        if not open_folders:
            raise SystemExit("make_tree: %d entries do not fit in folders of %d" % (
                entries, shape.most))
        parent = writer.rng.choice(open_folders)
        writer.add(parent, False)
        if writer.counts[parent] == shape.most:
            open_folders.remove(parent)
    return writer.made


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="folder to create; must not exist")
    parser.add_argument("--entries", type=int, default=200_000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--preset", choices=PRESETS, default="generated",
                        help="the shape to start from: " + "; ".join(
                            "%s: %s" % (name, description.replace("%", "%%"))
                            for name, (description, _) in PRESETS.items()))
    for field in dataclasses.fields(Shape):
        parser.add_argument("--" + field.name, type=field.type,
                            choices=list(NAME_PARTS) if field.name == "names" else None)
    args = parser.parse_args()
    shape = dataclasses.replace(PRESETS[args.preset][1], **{
        field.name: getattr(args, field.name) for field in dataclasses.fields(Shape)
        if getattr(args, field.name) is not None})
    write_tree(args.root, args.entries, args.seed, shape)


if __name__ == "__main__":
    main()
