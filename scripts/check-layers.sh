#!/usr/bin/env bash
# Checks the folders' include arrows: each source folder includes project headers only from the
# folders it may use, and only the GUI folders include Qt. Prints each offending include; exits
# nonzero when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# The dialogs' kit (server/dialogs) stands under settings and under every tools' family; a
# family uses the kit and its own folder only, and settings a family only where one of its
# dialogs opens that tool (none today: add the family's folder to settings' list then).
# server/commands opens them all. None of them includes the main window (server/app/frame).
shell="platform protocol records server/road server/tcp server/dialup server/engine server/app"
families=(fingerprint door network rcu netreader connection)

# folder | the folders it may include from (besides itself) | Qt allowed | subfolders of those it may not
rules=(
  "platform/workbook|platform|no"
  "platform|-|no"
  "protocol|-|no"
  "records|platform protocol|no"
  "serial|platform protocol|no"
  "sim|platform protocol|no"
  "server/road|platform|no"
  "server/tcp|platform protocol server/road|no"
  "server/dialup|platform protocol server/road serial/include|no"
  "server/engine|platform protocol records server/road server/tcp server/dialup|no"
  "server/commands|$shell server/dialogs server/tools server/settings|yes|server/app/frame"
  "server/settings|$shell server/dialogs|yes|server/app/frame"
  "server/dialogs|$shell|yes|server/app/frame"
)
for f in "${families[@]}"; do rules+=("server/tools/$f|$shell server/dialogs|yes|server/app/frame"); done
rules+=(
  "server/tools|-|no"
  "server/app/strings|platform|no"
  "server/app/frame|platform server/road server/dialup server/app|yes"
  "server/app|platform protocol records server/road server/tcp server/dialup server/engine server/res|yes"
  "monitor/socket|platform protocol|no"
  "monitor|platform protocol records serial/include|yes"
)

rule_for() {
  local file=$1 r folder
  for r in "${rules[@]}"; do
    folder=${r%%|*}
    if [[ $file == "$folder"/* ]]; then echo "$r"; return; fi
  done
}

bad=0
while IFS= read -r file; do
  [[ -f $file ]] || continue
  rule=$(rule_for "$file")
  [[ -z $rule ]] && continue
  IFS='|' read -r folder allowed qt denied <<<"$rule"
  while IFS= read -r inc; do
    case $inc in
      \"*/*)
        path=${inc#\"}; path=${path%\"}
        ok=no
        for a in $folder $allowed; do
          [[ $a == - ]] && continue
          if [[ $path == "$a"/* ]]; then ok=yes; break; fi
        done
        # A folder may use its own subfolders (detail/, login/).
        [[ $path == "$folder"/* ]] && ok=yes
        for d in $denied; do [[ $path == "$d"/* ]] && ok=no; done
        if [[ $ok == no ]]; then echo "$file: includes $path"; bad=1; fi ;;
      \<Q*)
        if [[ $qt == no ]]; then echo "$file: includes Qt ($inc)"; bad=1; fi ;;
    esac
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"][^>"]+[>"]).*/\1/p' "$file")
# Tracked and new files alike (not the ignored ones), so a file not yet committed is checked too.
done < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' '*.c' '*.in')

exit $bad
