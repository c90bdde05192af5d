#!/usr/bin/env bash
# Remakes the pictures of the QML module: the sample photographs in qml/samples/
# (crops of free-licensed photographs from Debian's wallpaper packages) and
# qml/controls/splash-logo.png. Needs network access to Debian's package archive.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT

cd "$work"
apt-get download lomiri-wallpapers-16.04 lomiri-wallpapers-20.04 mate-backgrounds >/dev/null
for deb in *.deb; do dpkg-deb -x "$deb" src; done

# The order decides which photograph each numbered picture is cropped from.
b=src/usr/share/backgrounds
sources=(
  "$b/aitzgorri_by_Aitzol_Berasategi.jpg"
  "$b/mate/nature/FreshFlower.jpg"
  "$b/life_by_Aitzol_Berasategi.jpg"
  "$b/mate/nature/Dune.jpg"
  "$b/friends_by_Aitzol_Berasategi.jpg"
  "$b/mate/nature/LadyBird.jpg"
  "$b/picosdeeuropa_by_Aitzol_Berasategi.jpg"
  "$b/mate/nature/Garden.jpg"
  "$b/Kleiber_by_Lukas_Baubkus.jpg"
  "$b/mate/nature/Aqua.jpg"
  "$b/sunset_by_Aitzol_Berasategi.jpg"
  "$b/mate/nature/TwoWings.jpg"
  "$b/Dragonfly_by_Bolly.jpg"
  "$b/mate/nature/RainDrops.jpg"
  "$b/seeding_by_Clements_Engelhardt.jpg"
  "$b/mate/nature/YellowFlower.jpg"
  "$b/mate/nature/Storm.jpg"
  "$b/mate/nature/Blinds.jpg"
  "$b/mate/nature/GreenMeadow.jpg"
)

cmake -S "$root/tools/moduleart" -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build >/dev/null
rm -f "$root"/qml/samples/wedding-*.jpg
QT_QPA_PLATFORM=offscreen build/moduleart photos "$root/qml/samples" "${sources[@]}"
QT_QPA_PLATFORM=offscreen build/moduleart logo "$root/qml/controls/splash-logo.png"
