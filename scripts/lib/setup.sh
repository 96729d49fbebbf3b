# Shared by the entry scripts: package installs and builds. Build messages go
# to standard error, so a script's standard output stays its own.

# libicu-dev: the Unicode normaliser behind --nfc. bindfs: a FUSE file system
# that refuses RENAME_NOREPLACE, for the platform tests.
HANKAKU_NATIVE_PACKAGES=(cmake ninja-build g++ googletest libicu-dev bindfs)
# libFuzzer and the sanitizer runtimes for clang.
HANKAKU_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# The Samba share of scripts/lib/samba.sh; smbclient to look at it by hand.
# smbnetfs mounts through fuse (2), which bindfs uses too.
HANKAKU_SAMBA_PACKAGES=(samba smbnetfs smbclient)
# scripts/release.sh: the cross compiler, dpkg-shlibdeps and file for CPack's
# Debian package, git for the source, Debian's python3 for the zip.
HANKAKU_RELEASE_PACKAGES=(g++-mingw-w64-i686 dpkg-dev file git python3)

# Installs the Debian packages of the arguments that are not installed yet.
hankaku_install_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}" >&2
  if [ "$(id -u)" -ne 0 ]; then
    echo "error: the packages above are missing; install them as root" >&2
    return 1
  fi
  # A service that a package's install starts is the system's, not a process
  # that .ci/run should find its run left behind.
  # Nor is a server started at all: samba's would listen on every address.
  # Debian's policy-rc.d tells the packages' scripts to start none.
  local policy=
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    policy=/usr/sbin/policy-rc.d
    printf '#!/bin/sh\nexit 101\n' >"$policy"
    chmod 755 "$policy"
  fi
  local status=0
  env -u HANKAKU_CI_RUN apt-get update -qq >&2 &&
    env -u HANKAKU_CI_RUN DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2 || status=$?
  [ -z "$policy" ] || rm -f "$policy"
  return "$status"
}

# The version of project() in CMakeLists.txt.
hankaku_project_version() {
  local version
  version=$(sed -n 's/^project(hankaku VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
  [ -n "$version" ] || { echo "error: no version in CMakeLists.txt's project()" >&2; return 1; }
  echo "$version"
}

# The version of the release scripts/release.sh makes of the working tree:
# project()'s, marked -dirty when tracked files have changes, which the
# release then holds; so other bytes never come under the commit's version.
hankaku_release_version() {
  local version
  version=$(hankaku_project_version) || return 1
  git diff --quiet HEAD -- || version+=-dirty
  echo "$version"
}

# Configures and builds the named preset into build/NAME.
hankaku_build() {
  cmake --preset "$1" >&2
  cmake --build --preset "$1" >&2
}
