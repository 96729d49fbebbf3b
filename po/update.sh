#!/bin/sh
# Makes po/hankaku.pot, the template of the catalogs, from the sources, and
# merges it into each po/LANGUAGE.po that po/LINGUAS names, for a translator
# to fill in what is new. With a path, writes the template there and merges
# nothing: the catalog test compares that with po/hankaku.pot.
#
# The texts are those given to Translate, Localized and N_ in cli/, with the
# comments above them that begin "TRANSLATORS:", and every text of
# engine/fs_error.cc, the engine's reasons, which the engine gives in
# English and cli/reasons.cc translates.
set -eu
cd "$(dirname "$0")/.."
template=${1:-po/hankaku.pot}
version=$(sed -n 's/^project(hankaku VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
# Files named, not found in the order of the disk, so that the template is
# the same on every machine.
sources=$(find cli -name '*.cc' -o -name '*.h' | LC_ALL=C sort)
common="--language=C++ --from-code=UTF-8 --add-comments=TRANSLATORS: --add-location=file
  --package-name=hankaku --package-version=$version --copyright-holder=The_hankaku_developers
  --msgid-bugs-address=hankaku@example.org --output=$template"
# shellcheck disable=SC2086 # the options are words
xgettext $common --keyword=Translate --keyword=N_ --keyword=Localized:1 $sources
# shellcheck disable=SC2086
xgettext $common --join-existing --extract-all engine/fs_error.cc
sed -i 's/The_hankaku_developers/The hankaku developers/' "$template"
[ $# -eq 0 ] || exit 0
grep -v '^#' po/LINGUAS | while read -r language; do
  msgmerge --quiet --update --backup=none --no-fuzzy-matching "po/$language.po" "$template"
done
