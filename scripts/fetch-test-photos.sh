#!/usr/bin/env bash
# Unpacks real camera photographs from Debian packages into a folder for the
# tests (default: $BREVO_BUILD_DIR/test-photos or build/test-photos) and makes
# a HEIC of one of them with heif-enc, which keeps its Exif block.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dest=${1:-${BREVO_BUILD_DIR:-$root/build}/test-photos}

# package, path inside it[, name to keep it under]
photos=(
  "opencv-doc ./usr/share/doc/opencv-doc/examples/data/leuvenA.jpg"
  "mate-backgrounds ./usr/share/backgrounds/mate/nature/Storm.jpg"
  "opencv-doc ./usr/share/doc/opencv-doc/examples/data/messi5.jpg"
  "python-matplotlib-data ./usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg"
  "python3-skimage ./usr/lib/python3/dist-packages/skimage/data/astronaut.png"
  # Larger photographs for the thumbnail and import benchmarks.
  "mate-backgrounds ./usr/share/backgrounds/mate/nature/Blinds.jpg"
  "mate-backgrounds ./usr/share/backgrounds/mate/nature/Dune.jpg"
  "mate-backgrounds ./usr/share/backgrounds/mate/nature/LadyBird.jpg"
  "mate-backgrounds ./usr/share/backgrounds/mate/nature/RainDrops.jpg"
  "mate-backgrounds ./usr/share/backgrounds/mate/nature/TwoWings.jpg"
  "mate-backgrounds ./usr/share/backgrounds/mate/nature/Wood.jpg"
  "mate-backgrounds ./usr/share/backgrounds/mate/nature/Garden.jpg"
  "mate-backgrounds ./usr/share/backgrounds/mate/nature/YellowFlower.jpg"
  # A tree line over a lake, for removals across a strong edge.
  "plasma-workspace-wallpapers ./usr/share/wallpapers/EveningGlow/contents/images/2560x1600.jpg EveningGlow.jpg"
  # A building against the sky and a brick wall's mortar joints, for the same.
  "opencv-doc ./usr/share/doc/opencv-doc/examples/data/building.jpg"
  "python3-skimage ./usr/lib/python3/dist-packages/skimage/data/brick.png"
  # A panorama of a tree line over ploughed fields, with an alpha channel.
  "stellarium-data ./usr/share/stellarium/landscapes/grossmugl/grossmugl_leeberg_crop11.25_2048.png Grossmugl.png"
)

# The name a photograph is kept under.
kept_name() {
  local rest=${1#* }
  case $rest in
    *" "*) echo "${rest#* }" ;;
    *) basename "$rest" ;;
  esac
}

have_all() {
  for entry in "${photos[@]}"; do
    [ -f "$dest/$(kept_name "$entry")" ] || return 1
  done
  [ -f "$dest/storm.heic" ]
}
have_all && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# As root, apt would otherwise hand the download to its own user, who cannot write here.
apt_opts=()
[ "$(id -u)" -eq 0 ] && apt_opts=(-o APT::Sandbox::User=root)
packages=()
for entry in "${photos[@]}"; do packages+=("${entry%% *}"); done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)

download() { (cd "$work" && apt-get "${apt_opts[@]}" download -q "${packages[@]}" >/dev/null); }
if ! download; then
  # A fresh machine may have no package lists yet.
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q >/dev/null
  download
fi

mkdir -p "$dest"
for entry in "${photos[@]}"; do
  package=${entry%% *}
  inside=${entry#* }
  inside=${inside%% *}
  dpkg-deb --fsys-tarfile "$work/${package}"_*.deb | tar -x -C "$work" "$inside"
  cp "$work/$inside" "$dest/$(kept_name "$entry")"
done
heif-enc -q 60 -o "$dest/storm.heic" "$dest/Storm.jpg" >/dev/null
