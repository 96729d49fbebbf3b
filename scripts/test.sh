#!/usr/bin/env bash
# Installs what is missing, builds every tree and runs every test suite.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/setup.sh

hankaku_install_packages "${HANKAKU_NATIVE_PACKAGES[@]}"
hankaku_build native
ctest --test-dir build/native --output-on-failure
