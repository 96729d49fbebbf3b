# Bash completion for hankaku-cli: its options, and folders for FOLDER.
_hankaku_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local word
  # After "--" every word is FOLDER.
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    [[ $word == -- ]] && break
  done
  local prev=${COMP_WORDS[COMP_CWORD-1]}
  if [[ $word != -- && ($prev == -j || $prev == --jobs || $prev == --max-jobs) ]]; then
    COMPREPLY=()  # the number of threads: no folder fits
  elif [[ $cur == -* && $word != -- ]]; then
    mapfile -t COMPREPLY < <(compgen -W '--dry-run -q --quiet -0 --null -x --one-file-system --kana --nfc -j --jobs --max-jobs --undo --no-journal --wait --json -h --help -V --version' -- "$cur")
  else
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
  fi
}
complete -F _hankaku_cli hankaku-cli
