#!/usr/bin/env bash
# install_test.sh prefix|deb BUILD_DIR BUILD_PROGRAM
# Installs the build into a temporary place (a prefix, or the unpacked Debian package), runs the
# installed program headless on the title screen, and compares its frame with the build program's.
set -euo pipefail
kind=$1 build=$2 program=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $kind in
  prefix)
    cmake --install "$build" --prefix "$work/root/usr" >/dev/null
    ;;
  deb)
    (cd "$work" && cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" >/dev/null)
    deb=$(ls "$work"/pkg/*.deb)
    deps=$(dpkg-deb -f "$deb" Depends)
    case $deps in *libsdl2*) ;; *) echo "package depends on no SDL2 library: '$deps'"; exit 1 ;; esac
    dpkg-deb -x "$deb" "$work/root"
    ;;
  *) echo "usage: $0 prefix|deb BUILD_DIR BUILD_PROGRAM"; exit 2 ;;
esac

root=$work/root/usr
for f in bin/zarvok share/zarvok/Resources/octagon.png share/zarvok/Resources/xml/chara_karate01.xml \
         share/applications/zarvok.desktop share/icons/hicolor/256x256/apps/zarvok.png; do
  [ -e "$root/$f" ] || { echo "not installed: $f"; exit 1; }
done

run() {  # run PROGRAM OUT.png: 90 headless frames of the title screen on a fresh settings folder
  mkdir -p "$work/cfg-$2"
  "$1" --headless --frames 90 --seed 1700000000 --config-dir "$work/cfg-$2" \
       --screenshot "89:$work/$2.png" >"$work/$2.log" 2>&1 || { cat "$work/$2.log"; exit 1; }
}
run "$root/bin/zarvok" installed
run "$program" built
cmp "$work/installed.png" "$work/built.png" || { echo "the installed program draws another frame"; exit 1; }
echo "installed ($kind) program started and drew the same title frame"
