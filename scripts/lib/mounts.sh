# The mounts beneath a run's own folders: found, and the FUSE mounts that
# tests left there unmounted.

# FUSE file systems: "fuse", "fuse.NAME" and "fuseblk" in the mount table.
HANKAKU_FUSE_TYPES='fuse(blk)?(\..+)?'

# Prints the mount points strictly beneath the folder $1, deepest first, one
# a line; with $2, only those whose file-system type matches that extended
# regular expression. Read from /proc/self/mountinfo, where the type follows
# the field "-" and the mount point is the fifth field.
hankaku_mounts_beneath() {
  local folder point
  folder=$(realpath -e "$1" 2>/dev/null) || return 0
  while IFS= read -r point; do
    # The table writes a space, tab, newline or backslash as \ and octal.
    point=$(printf '%b' "$point")
    case $point in "$folder"/*) printf '%s\n' "$point" ;; esac
  done < <(awk -v types="^(${2:-.*})\$" \
    '{ for (i = 7; $i != "-"; i++) {} if ($(i + 1) ~ types) print $5 }' /proc/self/mountinfo |
    LC_ALL=C sort -r)
}

# The last resort for a test that left its FUSE mirror mounted: unmounts
# each FUSE mount beneath the folder $1, lazily, saying so on standard error.
# Never a mount of another type, nor one elsewhere. Fails if one stays.
hankaku_unmount_fuse_beneath() {
  local point
  while IFS= read -r point; do
    echo "warning: a test left the FUSE mount $point; unmounting it" >&2
    if [ "$(id -u)" -eq 0 ]; then
      umount -l "$point"
    elif command -v fusermount3 >/dev/null; then
      fusermount3 -u -z "$point"
    else
      fusermount -u -z "$point"
    fi || true
  done < <(hankaku_mounts_beneath "$1" "$HANKAKU_FUSE_TYPES")
  [ -z "$(hankaku_mounts_beneath "$1" "$HANKAKU_FUSE_TYPES")" ] || {
    echo "error: FUSE mounts stay beneath $1" >&2
    return 1
  }
}
