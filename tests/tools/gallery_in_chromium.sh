#!/usr/bin/env bash
# Opens the gallery page of the palvue scripts' pictures from its file in a headless Chromium: every
# picture must load (the page marks itself "complete" only then), and a screenshot of it must be a real
# picture. A page with a picture missing must say so, or the first check could not fail.
#
# usage: gallery_in_chromium.sh GALLERY PICTURES_FOLDER CHECKER
set -euo pipefail
gallery="$1"
folder="$2"
checker="$3"
command -v chromium > /dev/null || { echo "chromium is missing (scripts/deps installs it)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

browse() {
    local flags=(--headless --disable-gpu --no-first-run --disable-background-networking
                 --disable-component-update --disable-sync --user-data-dir="$(mktemp -d "$work/profile.XXXXXX")"
                 --virtual-time-budget=60000)
    (($(id -u) == 0)) && flags+=(--no-sandbox)
    chromium "${flags[@]}" "$@" 2> "$work/chromium.err"
}

"$gallery" "$folder"
page="$folder/index.html"
listed="$(cat "$folder"/*/steps.tsv | wc -l)"
shown="$(grep -o '<img ' "$page" | wc -l)"
((listed > 0)) || { echo "no pictures were listed under $folder" >&2; exit 1; }
((shown == listed)) || { echo "the page shows $shown pictures of the $listed listed" >&2; exit 1; }

browse --dump-dom "file://$page" > "$work/dom.html" || { cat "$work/chromium.err" >&2; exit 1; }
if ! grep -q 'data-pictures="complete"' "$work/dom.html"; then
    echo "not every picture loaded: $(grep -o 'data-pictures="[^"]*"' "$work/dom.html" || echo 'no marker')" >&2
    exit 1
fi
grep -q ">$listed of $listed pictures shown<" "$work/dom.html" || { echo "the page's count is wrong" >&2; exit 1; }

browse --window-size=1280,2000 --screenshot="$work/shot.png" "file://$page" > /dev/null ||
    { cat "$work/chromium.err" >&2; exit 1; }
mkdir -p "$work/shot"
mv "$work/shot.png" "$work/shot/"
printf 'shot.png\t0\t1280\t2000\t1\tscreenshot\n' > "$work/shot/steps.tsv"
"$checker" --pixels "$work/shot"

# A picture gone from its folder: the page must say it is missing.
mkdir -p "$work/missing/run"
first="$(ls "$folder"/*/steps.tsv | head -n 1)"
{ head -n 1 "$first"; head -n 1 "$first" | sed 's/^[^\t]*/gone.png/'; } > "$work/missing/run/steps.tsv"
cp "$(dirname "$first")/$(head -n 1 "$first" | cut -f 1)" "$work/missing/run/"
"$gallery" "$work/missing" > /dev/null
browse --dump-dom "file://$work/missing/index.html" > "$work/missing.html" || { cat "$work/chromium.err" >&2; exit 1; }
grep -q 'data-pictures="broken 1"' "$work/missing.html" ||
    { echo "a missing picture went unnoticed: $(grep -o 'data-pictures="[^"]*"' "$work/missing.html")" >&2; exit 1; }
echo "gallery: $listed pictures shown in Chromium"
