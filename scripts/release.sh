#!/usr/bin/env bash
# Makes the release of the commit checked out, in dist/ (or the folder given):
#
#   hankaku-VERSION-win32.zip     hankaku.exe, hankaku-cli.exe, README-ja.txt,
#                                 LICENSE.txt and their SHA256SUMS.txt
#   hankaku-cli_VERSION_amd64.deb hankaku-cli, its manual page and completion
#   hankaku-VERSION.tar.gz        the source
#   SHA256SUMS                    the sums of the three
#
# The source is the commit's files, with any changes to tracked files (said
# on standard error, and VERSION is then marked VERSION-dirty, in the names
# and in what the programs and the package say); it is built in a temporary
# folder from the source archive, so what is built is what the archive holds. Every time in the
# release is the commit's (SOURCE_DATE_EPOCH) and no path of the build is
# kept, so two runs on the same commit give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
# CPack writes the umask's modes into the .deb's ar headers.
umask 022
source scripts/lib/setup.sh

dist=$(mkdir -p "${1:-dist}" && cd "${1:-dist}" && pwd)
hankaku_install_packages "${HANKAKU_NATIVE_PACKAGES[@]}" "${HANKAKU_RELEASE_PACKAGES[@]}"

version=$(hankaku_release_version)
# A commit of the working tree's tracked files, made without touching the
# tree, the index or the stash list; none when nothing changed. It needs a
# committer, which a fresh clone may not have.
commit=$(git -c user.name=hankaku-release -c user.email=release@invalid stash create)
if [ -n "$commit" ]; then
  echo "release.sh: the tracked files have changes; they are in the release" >&2
else
  commit=HEAD
fi
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH

work=$(mktemp -d "${TMPDIR:-/tmp}/hankaku-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
name=hankaku-$version
src=$work/$name

# The source archive: the files git holds, in name order, owned by root, with
# the commit's time and modes that do not depend on the umask.
git archive --format=tar "$commit" | (mkdir "$src" && tar -x -C "$src")
tar -c -C "$work" --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" \
  --owner=0 --group=0 --numeric-owner --mode='u+rw,go=u-w' "$name" |
  gzip -9n >"$dist/$name.tar.gz"

# The mark of a release of changed files, which the programs' --version, their
# version resources and the package's version carry.
suffix=${version#"$(hankaku_project_version)"}
(cd "$src" && cmake --preset release -B "$work/native" -DHANKAKU_VERSION_SUFFIX="$suffix" >&2)
cmake --build "$work/native" >&2
(cd "$work/native" && cpack -B "$work/deb" >&2)
cp "$work/deb/hankaku-cli_${version}_amd64.deb" "$dist/"

(cd "$src" && cmake --preset release-windows -B "$work/windows" -DHANKAKU_VERSION_SUFFIX="$suffix" >&2)
cmake --build "$work/windows" >&2
zipped=$work/zip
mkdir "$zipped"
cp "$work/windows/ui/hankaku.exe" "$work/windows/cli/hankaku-cli.exe" "$zipped/"
# The text files are .txt, which a double click opens in Notepad, with CRLF
# line ends; the read-me, which is not ASCII, in UTF-8 with a byte-order mark,
# which Notepad needs to read it as UTF-8. sha256sum --check reads the sums
# with CRLF as well.
sed -e 's/$/\r/' "$src/LICENSE" >"$zipped/LICENSE.txt"
{
  printf '\xef\xbb\xbf'
  sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$src/docs/README-ja.txt"
} >"$zipped/README-ja.txt"
(cd "$zipped" && sha256sum hankaku.exe hankaku-cli.exe LICENSE.txt README-ja.txt | sed 's/$/\r/' >SHA256SUMS.txt)
# Debian's python3 and so Debian's zlib, whatever python3 comes first in PATH.
/usr/bin/python3 "$src/scripts/lib/deterministic_zip.py" "$dist/$name-win32.zip" "$zipped" \
  hankaku.exe hankaku-cli.exe LICENSE.txt README-ja.txt SHA256SUMS.txt

(cd "$dist" && sha256sum "$name-win32.zip" "hankaku-cli_${version}_amd64.deb" "$name.tar.gz" >SHA256SUMS)
echo "release $version of $(git rev-parse --short HEAD) in $dist:" >&2
cat "$dist/SHA256SUMS"
