#!/usr/bin/env bash
# Makes docs/dialog.png: the dialog after a conversion of a small folder of
# full-width names, in a private Wine session on Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/setup.sh
source scripts/lib/wine.sh
trap hankaku_wine_stop EXIT

hankaku_install_windows_packages xvfb imagemagick
hankaku_build windows
hankaku_wine_start

folder="$WINEPREFIX/drive_c/docs"
mkdir -p "$folder/ＲＥＰＯＲＴ　２０２４"
touch "$folder/ＲＥＰＯＲＴ　２０２４/ｓｕｍｍａｒｙ．ｔｘｔ" "$folder/ｍｅｍｏ（１）．ｔｘｔ" \
  "$folder/議事録＿０４．ｄｏｃｘ" "$folder/見積書　Ｖｅｒ．２．ｘｌｓｘ"

wine build/windows/ui/hankaku.exe &
program=$!
dialog=$(xdotool search --sync --name 'フォルダー・ファイル名変換変換')
# Into the folder box, over its "C:\"; Enter there is Convert.
xdotool mousemove --window "$dialog" 330 100 click 1 key Home shift+End
xdotool type 'C:\docs'
xdotool key Return
sleep 1
# The template lets the list overlap the buttons by a few dialog units, so
# the list paints over them when it fills; moving the focus to Exit and back
# to Convert repaints both.
xdotool key Tab Tab shift+Tab
sleep 1
eval "$(xdotool getwindowgeometry --shell "$dialog")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage docs/dialog.png
xdotool key Escape
wait "$program"
echo "docs/dialog.png: $(identify -format '%wx%h' docs/dialog.png)"
