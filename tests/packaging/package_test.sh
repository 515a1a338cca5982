#!/usr/bin/env bash
# The Debian package, as a player's system would get it: built by scripts/package.sh, unpacked
# into a throwaway root, and played from there. Its desktop entry and metadata pass the
# standard validators when they are installed.
#   package_test.sh BUILD_DIR
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

command -v dpkg-deb >/dev/null || { echo "dpkg-deb is not installed: skipped"; exit 77; }
deb=$("$source/scripts/package.sh" "$build" | tail -n 1)
test -f "$deb" || fail "no package built ($deb)"

# The control fields: a game, depending on the libraries the binary links and on its font.
info=$(dpkg-deb -f "$deb" Package Section Depends)
grep -q "^Package: throng$" <<<"$info" || fail "package name: $info"
grep -q "^Section: games$" <<<"$info" || fail "section: $info"
for lib in libc6 libstdc++6 libsdl2-2.0-0 librecast1 fonts-dejavu-core; do
    grep -q "Depends:.*\b$lib\b" <<<"$info" || fail "no dependency on $lib: $info"
done

root=$work/root
dpkg -x "$deb" "$root"
game=$root/usr/games/throng
app=org.throng.Throng
for f in "$game" "$root/usr/share/throng/levels/arena.json" "$root/usr/share/throng/levels/stress.json" \
    "$root/usr/share/applications/$app.desktop" "$root/usr/share/metainfo/$app.metainfo.xml" \
    "$root/usr/share/icons/hicolor/scalable/apps/throng.svg" "$root/usr/share/man/man6/throng.6.gz"; do
    test -f "$f" || fail "missing from the package: ${f#"$root"}"
done

# A headless match from an unrelated folder reads the packaged levels (marked to tell them apart).
sed -i '0,/"name": *"[^"]*"/s//"name": "Packaged copy"/' "$root/usr/share/throng/levels/arena.json"
cd "$work"
out=$("$game" --headless --bot --seed 3 --profile "$work/profile" 2>&1) || fail "the packaged game failed: $out"
grep -q "Packaged copy" <<<"$out" || fail "did not play the packaged level: $out"
grep -q "match over" <<<"$out" || fail "no match end in: $out"
test -f "$work/profile/settings.txt" || fail "no settings stored in the profile"

# Every PNG is the size its folder names.
for png in "$root"/usr/share/icons/hicolor/*x*/apps/throng.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
    w=$(((w0 << 24) | (w1 << 16) | (w2 << 8) | w3)) h=$(((h0 << 24) | (h1 << 16) | (h2 << 8) | h3))
    [ "${w}x${h}" = "$size" ] || fail "${png#"$root"} is ${w}x${h}"
done
[ "$(ls -d "$root"/usr/share/icons/hicolor/*x*/apps/throng.png | wc -l)" -ge 5 ] || fail "too few icon sizes"

# The desktop entry names the installed icon and binary; the metadata names the entry and
# carries the binary's version as its newest release.
desktop=$root/usr/share/applications/$app.desktop
metainfo=$root/usr/share/metainfo/$app.metainfo.xml
grep -qx "Icon=throng" "$desktop" || fail "desktop entry's icon"
grep -qx "Exec=throng" "$desktop" || fail "desktop entry's command"
grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" || fail "metainfo launchable"
version=$("$game" --version | sed 's/^throng //')
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | sed 's/.*"\(.*\)"/\1/')
[ "$newest" = "$version" ] || fail "metainfo's newest release is $newest, the game says $version"

# The manual page has an entry for every option --help lists.
man=$(gzip -dc "$root/usr/share/man/man6/throng.6.gz")
options=$("$game" --help | grep -oE '^  --[a-z-]+' | sed 's/^ *//')
[ -n "$options" ] || fail "--help lists no options"
for o in $options; do
    grep -qE "^\.BI? \"?${o//-/\\\\-}( |\"|$)" <<<"$man" || fail "the manual page has no entry for $o"
done

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
    echo "desktop-file-validate not installed: desktop entry not validated"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli validate"
else
    echo "appstreamcli not installed: metadata not validated"
fi
echo ok
