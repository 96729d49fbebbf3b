# The Windows dialog hankaku.exe on the user's own display, under the user's
# own Wine prefix. Needs setup.sh and wine.sh.

# Builds the Windows tree and runs the dialog; returns its exit code.
hankaku_run_gui() {
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  if [ -z "${DISPLAY:-}" ]; then
    echo "error: no display: the dialog needs an X display (DISPLAY is not set; on Wayland, XWayland sets it)" >&2
    return 1
  fi
  hankaku_install_windows_packages
  if ! xdotool getdisplaygeometry >/dev/null 2>&1; then
    echo "error: cannot open the display $DISPLAY" >&2
    return 1
  fi
  (cd "$root" && hankaku_build windows)
  export WINEDEBUG="${WINEDEBUG:--all}"
  echo "mapping the dialog's Japanese font in the Wine prefix ${WINEPREFIX:-$HOME/.wine}" >&2
  hankaku_wine_map_fonts
  wine "$root/build/windows/ui/hankaku.exe"
}
