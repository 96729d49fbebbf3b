#!/usr/bin/env python3
"""Checks what hankaku-cli --json printed, with a real JSON parser.

check_json_lines.py RUN [UNDO]: RUN holds a run's output, UNDO that of the
--undo after it, made once the run's tree is as the run left it (UNDO
given) or as the undo left it. Every line must be one JSON object, the
last the summary, whose counts agree with the items; every final path must
exist now; the undo must take each renamed item from its final path back
to its path before the run. Prints "ok" or why not, and exits 1 then.
"""
import base64
import json
import os
import sys

RUN = {"renamed", "failed", "skipped", "unreadable"}
UNDO = {"restored", "not_restored"}


def path_of(value):
    if isinstance(value, dict):
        assert set(value) == {"bytes"}, value
        raw = base64.b64decode(value["bytes"], validate=True)
        # The bytes form is for names that are not UTF-8, and only them.
        try:
            raw.decode("utf-8")
        except UnicodeDecodeError:
            return raw
        raise AssertionError("UTF-8 given as bytes: %r" % raw)
    assert isinstance(value, str), value
    return os.fsencode(value)


def read(name, statuses):
    items, summary = [], None
    with open(name, "rb") as lines:
        for number, line in enumerate(lines, 1):
            assert line.endswith(b"\n"), "line %d has no end" % number
            # Strict UTF-8 and strict JSON: no raw control character.
            obj = json.loads(line.decode("utf-8"))
            assert summary is None, "line %d follows the summary" % number
            if obj["type"] == "summary":
                summary = obj
                continue
            assert obj["type"] == "item", obj
            assert obj["status"] in statuses, obj
            assert ("reason" in obj) == (obj["status"] not in ("renamed", "restored")), obj
            items.append((obj["status"], path_of(obj["path"]),
                          None if obj["final"] is None else path_of(obj["final"])))
    assert summary is not None, "no summary"
    return items, summary


def count(items, *statuses):
    return sum(1 for item in items if item[0] in statuses)


def main(run_name, undo_name=None):
    run, summary = read(run_name, RUN)
    assert summary["renamed"] == count(run, "renamed"), summary
    assert summary["failed"] == count(run, "failed", "unreadable"), summary
    assert summary["skipped"] == count(run, "skipped"), summary
    if undo_name is None:
        for status, before, final in run:
            assert os.path.lexists(final), (status, final)
            if status == "renamed":
                assert not os.path.lexists(before), before
        return
    undo, undo_summary = read(undo_name, UNDO)
    assert undo_summary["restored"] == count(undo, "restored"), undo_summary
    assert undo_summary["not_restored"] == count(undo, "not_restored"), undo_summary
    for status, before, final in undo:
        assert final is None or os.path.lexists(final), (status, final)
    taken = sorted((before, final) for status, before, final in undo if status == "restored")
    made = sorted((final, before) for status, before, final in run if status == "renamed")
    assert taken == made, (taken, made)


if __name__ == "__main__":
    try:
        main(*sys.argv[1:])
    except (AssertionError, KeyError, ValueError) as error:
        print("not so: %r" % (error,))
        sys.exit(1)
    print("ok")
