#!/usr/bin/env bash
# The main job: converts the names beneath FOLDER with hankaku-cli.
#
#   scripts/run.sh FOLDER   convert FOLDER; the output is exactly the tool's
#   scripts/run.sh          a demonstration on a temporary folder
#   scripts/run.sh --gui    the Windows dialog hankaku.exe, under Wine on this display
#
# Builds what is missing first; build messages go to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/setup.sh

if [ "${1:-}" = --gui ]; then
  source scripts/lib/wine.sh
  source scripts/lib/gui.sh
  hankaku_run_gui
  exit
fi

cli=build/native/cli/hankaku-cli
hankaku_install_packages "${HANKAKU_NATIVE_PACKAGES[@]}"
[ -f build/native/build.ninja ] || cmake --preset native >&2
cmake --build --preset native --target hankaku-cli >&2

if [ $# -gt 0 ]; then
  exec "$cli" "$@"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The demonstration's journal goes beside its folder, and both go at its
# end: none is left among the user's own, and the undo command the run
# prints is run while its folder is still there.
export XDG_STATE_HOME="$scratch/state"
demo="$scratch/folder"
mkdir -p "$demo/ＲＥＰＯＲＴ２０２６/ｄａｔａ　ｆｉｌｅｓ" "$demo/議事録"
printf 'minutes\n' >"$demo/議事録/ｍｅｍｏ（１）．ｔｘｔ"
printf 'summary\n' >"$demo/ＲＥＰＯＲＴ２０２６/ｓｕｍｍａｒｙ．ｔｘｔ"
printf 'q1\n' >"$demo/ＲＥＰＯＲＴ２０２６/ｄａｔａ　ｆｉｌｅｓ/Ｑ１＿ｓａｌｅｓ．ｃｓｖ"
printf 'price\n' >"$demo/ＲＥＰＯＲＴ２０２６/価格￥１００．ｘｌｓｘ"

show_tree() { (cd "$demo" && find . -mindepth 1 | LC_ALL=C sort | sed 's|^\./|  |'); }
echo "Before, in $demo:"
show_tree
echo
echo "hankaku-cli $demo"
"$cli" "$demo"
echo
echo "After:"
show_tree
echo
echo "hankaku-cli --undo $demo"
"$cli" --undo "$demo"
echo
echo "After the undo:"
show_tree
