#!/usr/bin/env bash
# Checks that the docs name only what exists: every path and code name in backticks in README.md
# and docs/*.md, every ./path run in their command blocks, and every link to a file. A path
# exists as a file or folder of the tree (its end may be given: `login/CLogin.h`,
# `platform/Profile`), or, under build/<preset>/, as a folder of the tree whose CMakeLists.txt
# names the output. A name is found as a word in a file of the tree other than the docs. Prints
# each name not found; exits nonzero when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# Words in backticks that are no names of the tree: folders and files of an installation or of
# a run (the fuzz findings), the system's groups, mount and export options.
allowed=(
  config/ devices/ devices/COMn pelox-link dialout build/fuzz/findings/
  actimeo lockd nocto nolock root_squash
)

docs=(README.md docs/*.md)
files=$(git ls-files)
folders=$(printf '%s\n' "$files" | sed -n 's|/[^/]*$||p' | awk -F/ '{p=$1; print p; for (i = 2; i <= NF; i++) { p = p "/" $i; print p } }' | sort -u)
tree=$(printf '%s\n%s\n' "$files" "$folders")
stems=$(printf '%s\n' "$files" | sed 's|\.[^./]*$||')

is_allowed() {
  local a
  for a in "${allowed[@]}"; do [[ $1 == "$a" ]] && return 0; done
  return 1
}

# A path of the tree, given whole or by its end, with or without its extension.
path_exists() {
  local p=${1%/}
  p=${p#./}
  [[ -z $p ]] && return 0
  if [[ $p =~ ^build/[^/]+/(.+)$ ]]; then
    local out=${BASH_REMATCH[1]} dir
    dir=$(dirname "$out")
    [[ -f $dir/CMakeLists.txt ]] && grep -qwF -- "$(basename "$out")" "$dir/CMakeLists.txt"
    return
  fi
  grep -qxF -- "$p" <<<"$tree" && return 0
  grep -qE -- "(^|/)$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$p")\$" <<<"$tree"$'\n'"$stems"
}

bad=0
names=()
paths=()
add_span() {
  local s=$1
  s=${s#\"}; s=${s%\"}
  case $s in
    *' '*)
      # A command or a phrase: only its program, when that is a path.
      s=${s%% *}
      if [[ $s == ./* || $s == scripts/* || $s == build/* ]]; then paths+=("$s"); fi
      return 0 ;;
    '$'* | '~'* | /* | *'<'* | *'%'* | *'*'* | *YYYY* | *'\'* | *=* | -*) return ;;
    */*) paths+=("$s"); return ;;
  esac
  s=${s%()}
  [[ $s =~ ^[A-Za-z_.][A-Za-z0-9_.:+-]*$ ]] || return 0
  local part
  while [[ $s == *::* ]]; do
    part=${s%%::*}; names+=("$part"); s=${s#*::}
  done
  names+=("$s")
}

for doc in "${docs[@]}"; do
  while IFS= read -r span; do add_span "${span:1:${#span}-2}"; done < <(grep -o '`[^`]*`' "$doc" || true)
  # Command blocks (indented by four): the programs they run.
  while IFS= read -r word; do paths+=("$word"); done < <(sed -n 's/^    //p' "$doc" | tr ' ' '\n' | grep -E '^\./' || true)
  # Links to files of the tree, relative to the doc's folder.
  while IFS= read -r target; do
    target=${target%%#*}
    [[ -z $target || $target == *://* ]] && continue
    [[ -e $(dirname "$doc")/$target ]] || { echo "no such link target: $doc: $target"; bad=1; }
  done < <(grep -o '\]([^)]*)' "$doc" | sed 's/^](//; s/)$//' || true)
done

for p in $(printf '%s\n' "${paths[@]}" | sort -u); do
  path_exists "$p" || is_allowed "$p" || { echo "no such path: $p"; bad=1; }
done

# The names found in one pass over the sources; the rest are asked one by one.
sources=$(printf '%s\n' "$files" | grep -v '\.md$')
unique=$(printf '%s\n' "${names[@]}" | sort -u)
found=$(xargs -d '\n' grep -ohwF -f <(printf '%s\n' "$unique") -- <<<"$sources" 2>/dev/null | sort -u || true)
while IFS= read -r n; do
  [[ -z $n ]] && continue
  grep -qxF -- "$n" <<<"$found" && continue
  is_allowed "$n" && continue
  xargs -d '\n' grep -qwF -- "$n" <<<"$sources" 2>/dev/null && continue
  path_exists "$n" && continue
  echo "no such name: $n"; bad=1
done <<<"$unique"

exit $bad
