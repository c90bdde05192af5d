#!/usr/bin/env bash
# Runs one share of a Qt Test executable, so that a long executable runs in N
# processes side by side. Every row runs in exactly one share, and a test
# function added later joins a share by itself.
# - rows: row i of the data tags goes to share i mod N (a window test whose
#   rows each start a whole program).
# - functions: function i of the listing goes whole, with all its rows, to
#   share i mod N. Qt Test makes a function's data table once for each row
#   named on its command line, and once more to list the tags: the tables of
#   the engine's and the import's tests build real files.
# Usage: runshare.sh EXECUTABLE K N [rows|functions]
set -euo pipefail
exe=$1 share=$2 shares=$3 by=${4:-rows}
picked=()
i=0
if [ "$by" = functions ]; then
  # "function()", one a line.
  while IFS= read -r line; do
    [[ "$line" =~ ^([A-Za-z_][A-Za-z0-9_]*)\(\)$ ]] || continue
    if (( i % shares == share - 1 )); then picked+=("${BASH_REMATCH[1]}"); fi
    i=$((i + 1))
  done <<< "$("$exe" -functions)"
else
  while IFS= read -r line; do
    # "Class function" or "Class function tag words"
    rest=${line#* }
    [ "$rest" = "$line" ] && continue
    function=${rest%% *}
    tag=${rest#"$function"}
    tag=${tag# }
    if (( i % shares == share - 1 )); then picked+=("$function${tag:+:$tag}"); fi
    i=$((i + 1))
  done <<< "$("$exe" -datatags)"
fi
if (( ${#picked[@]} == 0 )); then
  echo "share $share of $shares of $exe holds no rows"
  exit 0
fi
exec "$exe" "${picked[@]}"
