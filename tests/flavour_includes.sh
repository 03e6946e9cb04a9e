#!/usr/bin/env bash
# Every source that asks which flavour it is built for includes the build's
# zv_flavour.h, and every one that names a program of the build includes
# zv_test_programs.h: without them, the flavour silently answers the
# default, and the names are not defined at all.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=0
check() {
  local pattern="$1" header="$2"
  while IFS= read -r file; do
    if ! grep -q "#include \"$header\"" "$file"; then
      echo "$file uses ${pattern} without including $header" >&2
      missing=1
    fi
  done < <(grep -rlE "$pattern" --include='*.cpp' --include='*.h' \
             app base gfx libs objects pictures platform player sound tools transitions vm tests fuzz bench 2>/dev/null || true)
}
check 'ZV_FLAVOUR_(OS4|MORPHOS)' zv_flavour.h
check 'ZV_(PLAYER|ZVC|REXX_SERVER|REXX_SEND)_PATH' zv_test_programs.h
exit $missing
