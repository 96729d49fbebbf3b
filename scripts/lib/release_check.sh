# The release as users get it: scripts/release.sh run twice gives the same
# bytes, and what it makes installs and runs. Needs setup.sh, a Wine session
# (wine.sh), and build/native and build/windows built.

# Fails with what differs unless the two runs' SHA256SUMS are the same.
hankaku_check_release_reproduced() {
  local first=$1 second=$2
  if ! diff "$first/SHA256SUMS" "$second/SHA256SUMS" >&2; then
    echo "release: two runs on the same commit made different files (above)" >&2
    return 1
  fi
  echo "release: two runs, in other folders and file systems, umask, time zone and locale, made the same bytes"
}

# The zip: exactly its five files, their sums right, the text files with CRLF
# line ends, the read-me in UTF-8 with a byte-order mark, and the zipped
# hankaku-cli.exe runs under Wine.
hankaku_check_release_zip() {
  local zip=$1 version=$2 unpacked=$3
  /usr/bin/python3 -m zipfile -e "$zip" "$unpacked"
  local files
  files=$(cd "$unpacked" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
  [ "$files" = "./LICENSE.txt ./README-ja.txt ./SHA256SUMS.txt ./hankaku-cli.exe ./hankaku.exe " ] || {
    echo "release: the zip holds $files" >&2
    return 1
  }
  (cd "$unpacked" && sha256sum --check --quiet SHA256SUMS.txt)
  /usr/bin/python3 - "$unpacked" "$version" <<'PYTHON'
import os
import sys
folder, version = sys.argv[1:]
for name in ("README-ja.txt", "LICENSE.txt", "SHA256SUMS.txt"):
    text = open(os.path.join(folder, name), "rb").read()
    assert text.startswith(b"\xef\xbb\xbf") == (name == "README-ja.txt"), name + ": a byte-order mark only on the read-me"
    body = text.removeprefix(b"\xef\xbb\xbf").decode("utf-8")
    assert body.count("\n") > 0 and body.count("\n") == body.count("\r\n"), "a line of " + name + " does not end in CRLF"
    assert body.endswith("\r\n"), name + " does not end with a line end"
body = open(os.path.join(folder, "README-ja.txt"), encoding="utf-8-sig").read()
assert ("hankaku " + version) in body, "README-ja.txt does not name its version"
assert "@" not in body, "README-ja.txt keeps a placeholder"
PYTHON
  # No link time in either PE header, and no debug directory (whose entries
  # would carry times of their own).
  /usr/bin/python3 - "$unpacked/hankaku.exe" "$unpacked/hankaku-cli.exe" <<'PYTHON'
import struct
import sys
for path in sys.argv[1:]:
    image = open(path, "rb").read()
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    assert image[pe:pe + 4] == b"PE\0\0", path + " is not a PE file"
    stamp = struct.unpack_from("<I", image, pe + 8)[0]
    assert stamp == 0, "%s carries the link time %d" % (path, stamp)
    optional = pe + 24
    assert struct.unpack_from("<H", image, optional)[0] == 0x10B, path + " is not PE32"
    debug_rva, debug_size = struct.unpack_from("<II", image, optional + 96 + 6 * 8)
    assert debug_size == 0, path + " has a debug directory"
PYTHON
  local shown
  shown=$(wine "$unpacked/hankaku-cli.exe" --version | tr -d '\r' | sed -n 1p)
  [ "$shown" = "hankaku-cli $version" ] || {
    echo "release: the zipped hankaku-cli.exe --version says '$shown'" >&2
    return 1
  }
  # The dialog's tests, which run on the hankaku.exe of their working folder:
  # the zipped one, optimised and stripped, has the same template, manifest
  # and behaviour as the one they were built beside.
  local dialog_tests=$PWD/build/windows/tests/gui/gui_tests.exe
  (cd "$unpacked" && wine "$dialog_tests" >"$unpacked.gui.log" 2>&1) ||
    { tail -n 40 "$unpacked.gui.log" >&2; echo "release: the zipped hankaku.exe fails the dialog's tests" >&2; return 1; }
  echo "release: the zip holds its files, the text files have CRLF, the read-me is UTF-8 with BOM, the exes carry no time, hankaku-cli.exe runs under Wine, hankaku.exe passes the dialog's tests"
}

# The .deb: installed into a root of its own, its hankaku-cli runs and finds
# its catalog, its manual pages in English and Japanese render without a
# warning, its completion completes; its Depends hold on this system;
# lintian finds no error; and cmake --install puts the same files beneath a
# prefix.
hankaku_check_release_deb() {
  local deb=$1 version=$2 root=$3/root installed=$3/installed
  # Owned by root, folders 0755 and files 0644 or 0755, whatever the umask.
  local odd
  odd=$(dpkg-deb -c "$deb" | awk '$2 != "root/root" || ($1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x)$/)')
  [ -z "$odd" ] || {
    echo "release: the .deb holds entries of other owners or modes: $odd" >&2
    return 1
  }
  # Installed by dpkg itself into an empty root of its own. The root has no
  # libc, so its dependencies are checked against this system's packages.
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$deb" >/dev/null 2>&1 ||
    { echo "release: dpkg cannot install $(basename "$deb")" >&2; return 1; }
  local depends package relation wanted installed_version
  depends=$(dpkg-deb -f "$deb" Depends)
  [ -n "$depends" ] || { echo "release: the .deb has no Depends" >&2; return 1; }
  while read -r package relation wanted; do
    relation=${relation#(} wanted=${wanted%)}
    installed_version=$(dpkg-query -W -f='${Version}' "$package")
    [ -z "$relation" ] || dpkg --compare-versions "$installed_version" "$relation" "$wanted" || {
      echo "release: the .deb depends on $package $relation $wanted; this system has $installed_version" >&2
      return 1
    }
  done < <(tr ',' '\n' <<<"$depends" | sed 's/^ *//')
  local shown
  shown=$("$root/usr/bin/hankaku-cli" --version | sed -n 1p)
  [ "$shown" = "hankaku-cli $version" ] || {
    echo "release: the packaged hankaku-cli --version says '$shown'" >&2
    return 1
  }
  local warnings page
  for page in man1/hankaku-cli.1.gz ja/man1/hankaku-cli.1.gz; do
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || {
      echo "release: the manual page $page: $warnings" >&2
      return 1
    }
  done
  # The Japanese catalog is where the packaged hankaku-cli looks for it: the
  # locale folder beneath /usr, which the program names.
  local catalog=usr/share/locale/ja/LC_MESSAGES/hankaku.mo
  if [ ! -s "$root/$catalog" ] || ! grep -qaF "/${catalog%/ja/*}" "$root/usr/bin/hankaku-cli"; then
    echo "release: the .deb has no $catalog, or its hankaku-cli looks elsewhere" >&2
    return 1
  fi
  local offered
  offered=$(bash -c 'source "$1" && COMP_WORDS=(hankaku-cli --dry) COMP_CWORD=1 && _hankaku_cli &&
    echo "${COMPREPLY[*]}"' _ "$root/usr/share/bash-completion/completions/hankaku-cli")
  [ "$offered" = --dry-run ] || {
    echo "release: the packaged completion offers '$offered' for --dry" >&2
    return 1
  }
  # As root lintian says so first; the tags follow.
  lintian --fail-on error --display-level '>=warning' "$deb" 2>&1 | grep -v 'root privileges' >&2 || true
  lintian --fail-on error "$deb" >/dev/null 2>&1 || {
    echo "release: lintian reports errors about $(basename "$deb") (above)" >&2
    return 1
  }
  # cmake --install puts the same files beneath its prefix, less the Debian
  # copyright and changelog, which only the .deb holds.
  cmake --install build/native --prefix "$installed/usr" >/dev/null
  diff <(cd "$root" && find ./usr ! -type d | grep -vxF -e ./usr/share/doc/hankaku-cli/copyright \
    -e ./usr/share/doc/hankaku-cli/changelog.gz | LC_ALL=C sort) \
    <(cd "$installed" && find . ! -type d | LC_ALL=C sort) >&2 || {
    echo "release: cmake --install (>) and the .deb (<, without its Debian files) install different files" >&2
    return 1
  }
  echo "release: dpkg installs the .deb, its hankaku-cli, manual pages and completion work, its Depends ($depends) hold here, lintian finds no error, cmake --install installs the same files less the Debian ones"
}

# Runs scripts/release.sh twice into temporary folders, the second time as
# another machine might (its own folders on another file system, umask, time
# zone and locale), and
# checks what they made. Call it as a command of its own, so that errexit
# holds in the checks; on a failure their folder is kept and named.
hankaku_check_release() {
  local work version
  work=$(mktemp -d "${TMPDIR:-/tmp}/hankaku-release-check.XXXXXX")
  echo "release: checking in $work" >&2
  version=$(hankaku_release_version)
  bash scripts/release.sh "$work/first" >/dev/null 2>"$work/first.log" ||
    { tail -n 40 "$work/first.log" >&2; return 1; }
  # The second builds on tmpfs where there is one, whose folders have other
  # sizes than the disk's.
  local other_tmp=$work
  [ ! -w /dev/shm ] || other_tmp=$(mktemp -d /dev/shm/hankaku-release-check.XXXXXX)
  (umask 077 && TMPDIR=$other_tmp TZ=Asia/Tokyo LC_ALL=C.UTF-8 bash scripts/release.sh "$work/second") \
    >/dev/null 2>"$work/second.log" || { tail -n 40 "$work/second.log" >&2; return 1; }
  [ "$other_tmp" = "$work" ] || rm -rf "$other_tmp"
  hankaku_check_release_reproduced "$work/first" "$work/second"
  hankaku_check_release_zip "$work/first/hankaku-$version-win32.zip" "$version" "$work/zip"
  # The run under umask 077, whose modes would show.
  hankaku_check_release_deb "$work/second/hankaku-cli_${version}_amd64.deb" "$version" "$work/deb"
  rm -rf "$work"
}
