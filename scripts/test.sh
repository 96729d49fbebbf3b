#!/usr/bin/env bash
# Installs what is missing, builds every tree and runs every test suite:
# the native ones, then the Windows ones under Wine. Exits non-zero on any
# failure; the last line says which.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/setup.sh
source scripts/lib/wine.sh
source scripts/lib/release_check.sh
source scripts/lib/mounts.sh
source scripts/lib/samba.sh

# Everything the run makes in a temporary folder (the tests' folders, their
# FUSE mounts, the Wine session, the release checks) goes beneath a folder
# of its own, where what a test left behind can be found and nothing else.
# Searchable by all, as /tmp is: the tests that run hankaku-cli as another
# user reach their folders through it.
HANKAKU_RUN_TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/hankaku-tests.XXXXXX")
chmod 755 "$HANKAKU_RUN_TMPDIR"
export TMPDIR=$HANKAKU_RUN_TMPDIR

corpora=
samba=$HANKAKU_RUN_TMPDIR/samba
finish() {
  local status=$?
  [ -z "$corpora" ] || rm -rf "$corpora"
  hankaku_samba_stop "$samba" || status=1
  hankaku_wine_stop
  # The FUSE mounts left there are unmounted, saying so; a mount that stays
  # fails the run, and --one-file-system keeps rm out of it.
  local left=0
  hankaku_unmount_fuse_beneath "$HANKAKU_RUN_TMPDIR" || left=1
  rm -rf --one-file-system "$HANKAKU_RUN_TMPDIR" || left=1
  [ "$left" -eq 0 ] || [ "$status" -ne 0 ] || status=1
  if [ "$status" -eq 0 ]; then
    echo "PASS: every suite: native, sanitizers (address, undefined, thread), fuzz, Windows under Wine, the release"
  else
    echo "FAIL: a build or test step failed (exit status $status)"
  fi
  exit "$status"
}
trap finish EXIT

hankaku_install_packages "${HANKAKU_NATIVE_PACKAGES[@]}" "${HANKAKU_FUZZ_PACKAGES[@]}"
hankaku_build native
# The native tests with a Samba share, where smbd can run here (as root,
# with FUSE); without it the share's tests skip, saying why.
[ "$(id -u)" -ne 0 ] || hankaku_install_packages "${HANKAKU_SAMBA_PACKAGES[@]}"
samba_unavailable=$(hankaku_samba_unavailable)
if [ -z "$samba_unavailable" ]; then
  hankaku_samba_start "$samba"
else
  echo "warning: no Samba share for the tests: $samba_unavailable" >&2
  export HANKAKU_SMB_UNAVAILABLE=$samba_unavailable
fi
ctest --test-dir build/native --output-on-failure --parallel "$(nproc)"
hankaku_samba_stop "$samba"

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer. Any
# report aborts the process that made it (the tests' own or a hankaku-cli
# they started), and so fails its test; the C library's own leaks are
# listed in tests/lsan_suppressions.txt.
hankaku_build asan
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/lsan_suppressions.txt:print_suppressions=0 \
  UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure --parallel "$(nproc)"

# The engine, platform and command-line tests under ThreadSanitizer, where
# runs use several threads (folder_limit_tests: threads giving back the
# folders they keep). Any report ends the process that made it with a
# failing status (the tests' own or a hankaku-cli they started), and so
# fails its test.
hankaku_build tsan
TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1 \
  ctest --test-dir build/tsan --output-on-failure --parallel "$(nproc)" \
  -R '^(engine_tests|platform_tests|cli_tests|cli_reporter_tests|folder_limit_tests)$'

# Each fuzz target for a bounded time, from an empty corpus. An input that
# breaks a property is kept in build/fuzz/ and the target's log is shown.
hankaku_build fuzz
corpora=$(mktemp -d)
for fuzzer in convert_name_fuzzer journal_reader_fuzzer utf8_names_fuzzer; do
  log=build/fuzz/$fuzzer.log
  mkdir "$corpora/$fuzzer"
  if ! build/fuzz/tests/fuzz/$fuzzer -max_total_time=20 -timeout=10 -artifact_prefix=build/fuzz/ \
    "$corpora/$fuzzer" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz: $fuzzer: a property broke; the input is in build/fuzz/" >&2
    exit 1
  fi
  echo "fuzz: $fuzzer: $(grep -o 'Done [0-9]* runs' "$log"), no property broken"
done

hankaku_install_windows_packages xvfb
hankaku_build windows
hankaku_wine_start
# The platform tests use a drive X: whose root is an empty folder.
mkdir "$WINEPREFIX/drive_c/x-drive"
ln -s ../drive_c/x-drive "$WINEPREFIX/dosdevices/x:"
ctest --test-dir build/windows --output-on-failure

# The release: made twice and compared, its zip run under Wine, its .deb
# unpacked and run, and checked by lintian.
hankaku_install_packages "${HANKAKU_RELEASE_PACKAGES[@]}" lintian man-db
hankaku_check_release
