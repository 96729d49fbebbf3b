#!/usr/bin/env bash
# hankaku-cli.exe under Wine writing into a Linux pipe whose reader leaves
# early (`| head -1`), where Wine reports the write as "pipe not connected":
# no failure, as on Linux. The renames all finish, nothing more is printed,
# and the exit status is the renames'. The output is larger than the pipe's
# buffer, so writes are made after the reader left.
# Usage: win32_early_reader_test.sh HANKAKU-CLI.EXE (in a Wine session)
set -u
cli=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
for i in $(seq 1 3000); do : >"$tree/ｆｉｌｅ$i"; done
# Wine's drive Z: is the Linux root.
folder="Z:${tree//\//\\}"
first=$(wine "$cli" --no-journal "$folder" 2>"$tree.err" | head -n 1)
status=${PIPESTATUS[0]}
err=$(tr -d '\r' <"$tree.err")
rm -f "$tree.err"
failed=0
[ -n "$first" ] || { echo "nothing was read from the pipe" >&2; failed=1; }
[ "$status" -eq 0 ] || { echo "exit status $status, not 0" >&2; failed=1; }
[ "$err" = "hankaku-cli: 3000 renamed, 0 failed, 0 skipped" ] || {
  echo "standard error: $err" >&2
  failed=1
}
left=$(find "$tree" -name 'ｆ*' | wc -l)
[ "$left" -eq 0 ] || { echo "$left files not renamed" >&2; failed=1; }
exit "$failed"
