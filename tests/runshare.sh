#!/usr/bin/env bash
# Runs one share of a Qt Test executable's data rows: row i of the listing goes
# to share i mod N, so that a window test whose rows each start a whole program
# runs in N processes side by side. Every row runs in exactly one share.
# Usage: runshare.sh EXECUTABLE K N
set -euo pipefail
exe=$1 share=$2 shares=$3
listing=$("$exe" -datatags)
picked=()
i=0
while IFS= read -r line; do
  # "Class function" or "Class function tag words"
  rest=${line#* }
  [ "$rest" = "$line" ] && continue
  function=${rest%% *}
  tag=${rest#"$function"}
  tag=${tag# }
  if (( i % shares == share - 1 )); then picked+=("$function${tag:+:$tag}"); fi
  i=$((i + 1))
done <<< "$listing"
if (( ${#picked[@]} == 0 )); then
  echo "share $share of $shares of $exe holds no rows"
  exit 0
fi
exec "$exe" "${picked[@]}"
