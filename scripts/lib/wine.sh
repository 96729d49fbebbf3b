# The Windows build under Wine: its packages, the Japanese font mapping, and
# private sessions for tests and screenshots. Needs setup.sh.

# The cross compiler, Wine, a Japanese font for the dialog, and xdotool to
# reach a display.
HANKAKU_WINDOWS_PACKAGES=(g++-mingw-w64-i686 wine wine32:i386 fonts-noto-cjk xdotool)

# Installs the packages above and those of the arguments that are missing.
# wine32 is an i386 package, so that architecture is added first.
hankaku_install_windows_packages() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "error: wine32 needs the i386 architecture; add it as root: dpkg --add-architecture i386" >&2
      return 1
    fi
    echo "adding the i386 architecture" >&2
    dpkg --add-architecture i386  # the install below updates the package lists
  fi
  hankaku_install_packages "${HANKAKU_WINDOWS_PACKAGES[@]}" "$@"
}

# Maps the dialog's font "ＭＳ Ｐゴシック" to Noto Sans CJK JP in the current
# prefix, and links that font to Tahoma, which captions, message boxes and
# the folder chooser use, so that Japanese text renders.
hankaku_wine_map_fonts() {
  LC_ALL=C.UTF-8 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    /v 'ＭＳ Ｐゴシック' /t REG_SZ /d 'Noto Sans CJK JP' /f >/dev/null
  LC_ALL=C.UTF-8 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
    /v Tahoma /t REG_MULTI_SZ /d 'NotoSansCJK-Regular.ttc,Noto Sans CJK JP' /f >/dev/null
}

# Starts a private session and exports its HOME, WINEPREFIX and DISPLAY:
# a fresh prefix (its Desktop, Documents and the like link to HOME, so HOME
# is a new empty folder too) and an Xvfb display of its own. Needs xvfb.
# hankaku_wine_stop ends it.
hankaku_wine_start() {
  HANKAKU_WINE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/hankaku-wine.XXXXXX")
  mkdir "$HANKAKU_WINE_DIR/home"
  export HOME="$HANKAKU_WINE_DIR/home" WINEPREFIX="$HANKAKU_WINE_DIR/prefix" WINEDEBUG=-all
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$HANKAKU_WINE_DIR/display" \
    >/dev/null 2>&1 &
  HANKAKU_XVFB_PID=$!
  until [ -s "$HANKAKU_WINE_DIR/display" ]; do
    if ! kill -0 "$HANKAKU_XVFB_PID" 2>/dev/null; then
      echo "error: Xvfb did not start" >&2
      return 1
    fi
    sleep 0.1
  done
  export DISPLAY=":$(cat "$HANKAKU_WINE_DIR/display")"
  echo "Wine prefix $WINEPREFIX on display $DISPLAY" >&2
  # Without the Mono and Gecko installers, which would ask on the display.
  WINEDLLOVERRIDES='mscoree=;mshtml=' wineboot -i >/dev/null 2>&1
  hankaku_wine_map_fonts
  # Xvfb has no window manager: Wine draws the captions itself and does not
  # wait for a manager to take closed windows away.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null
}

# Ends the session of hankaku_wine_start, if one runs: its Wine processes,
# its Xvfb and its folders.
hankaku_wine_stop() {
  [ -n "${HANKAKU_WINE_DIR:-}" ] || return 0
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  kill "$HANKAKU_XVFB_PID" 2>/dev/null || true
  wait "$HANKAKU_XVFB_PID" 2>/dev/null || true
  rm -rf "$HANKAKU_WINE_DIR"
  unset HANKAKU_WINE_DIR HANKAKU_XVFB_PID
}
