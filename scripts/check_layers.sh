#!/usr/bin/env bash
# Fails when a layer reaches above itself: a file of a lower layer including a header of a
# higher one, a layer's library linking a higher layer's, or a program folder including or
# linking another program's. The layers, lowest first; the programs share the layer above
# them, and the browser page (web/) stands on top: it links every layer and the programs'
# libraries, so that it runs their steps rather than copies of them.
#   scripts/check_layers.sh [source directory]
set -u
cd "${1:-$(dirname "$0")/..}" || exit 2

layers=(platform core formats dsp sds midi app)
programs=(converter sender receiver)
declare -A rank target
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
for p in "${programs[@]}"; do rank[$p]=${#layers[@]}; done
for l in "${layers[@]}"; do target[kwm_$l]=$l; done
for p in "${programs[@]}"; do target[kwm_$p]=$p; done
rank[web]=$((${#layers[@]} + 1))
target[kwm_web]=web
target[kwm]=converter target[kwmsend]=sender target[kwmrecv]=receiver

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

# May folder `from` use folder `to`?
allowed() {
  local from=$1 to=$2
  [[ $from == "$to" ]] && return 0
  [[ ${rank[$to]} -gt ${rank[$from]} ]] && return 1
  [[ ${rank[$to]} -eq ${#layers[@]} && ${rank[$from]} -eq ${#layers[@]} ]] && return 1  # another program
  return 0
}

# The words of a CMake file that name a target or a folder of the tree: kwm_* targets,
# ${PROJECT_SOURCE_DIR}/folder (also through a variable set to it, as web/ names it) and
# ../folder. Comments are left out, and so is an output file's name (the page's module is
# kwm.js), which names no target.
cmake_words() {
  local text roots
  text=$(sed -e 's/#.*//' "$1" | sed -E 's/OUTPUT_NAME[[:space:]]+[^[:space:])]+//g')
  roots=$(grep -oE 'set\([[:space:]]*[A-Za-z0-9_]+[[:space:]]+\$\{(PROJECT|CMAKE)_SOURCE_DIR\}[[:space:]]*\)' \
            <<<"$text" | sed -E 's/set\([[:space:]]*([A-Za-z0-9_]+).*/\1/' | paste -sd'|' -)
  roots="PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR${roots:+|$roots}"
  grep -oE "\\bkwm[a-z_]*\\b|\\$\\{($roots)\\}/[a-z0-9_]+|\\.\\./[a-z0-9_]+" <<<"$text"
}

for folder in "${layers[@]}" "${programs[@]}" web; do
  while IFS= read -r -d '' file; do
    while IFS= read -r line; do
      included=${line#*\"}
      included=${included%%\"*}
      to=${included%%/*}
      [[ -n ${rank[$to]+set} ]] || continue
      allowed "$folder" "$to" || fail "$file includes $included"
    done < <(grep -E '^\s*#\s*include\s*"' "$file")
  done < <(find "$folder" \( -name '*.[ch]pp' -o -name '*.h' \) -print0)

  while IFS= read -r -d '' cmake; do
    for word in $(cmake_words "$cmake"); do
      if [[ $word == \$* || $word == ../* ]]; then
        to=${word##*/}
      else
        to=${target[$word]:-}
      fi
      [[ -n $to && -n ${rank[$to]+set} ]] || continue
      allowed "$folder" "$to" || fail "$cmake uses $word"
    done
  done < <(find "$folder" -name CMakeLists.txt -print0)
done

if ((failures > 0)); then
  echo "Layers reached upward: $failures"
  exit 1
fi
echo "Layers in order: ${layers[*]} -> ${programs[*]} -> web"
