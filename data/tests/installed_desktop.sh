#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop finds there: a valid menu
# entry, the icon at every size, the MIME type of soundtracks, manual pages that render without
# a warning, AppStream metadata that names the entry, and only the two commands on PATH.
set -euo pipefail
build=$1
version=$2
app_id=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() {
  echo "FAIL: $*"
  exit 1
}

# Only the launcher and the setup program are commands; the editor lives off PATH.
programs=$(cd "$prefix/bin" && ls | tr '\n' ' ')
[ "$programs" = "notewright notewright-setup " ] || fail "bin/ holds: $programs"
[ -x "$prefix/lib/notewright/notewr" ] || fail "the editor is not in lib/notewright"
[ "$("$prefix/bin/notewright" --version)" = "notewright $version" ] || fail "--version"

# A soundtrack on the command line, as the desktop entry passes it: the editor opens it from its
# own directory.
mkdir -p "$prefix/user/songs"
cp "$prefix/share/notewright/songs/DEMO.TRK" "$prefix/user/songs/"
printf 'key Space\nscreen\n' > "$prefix/user/script.txt"
screen=$(cd "$prefix/user" && XDG_STATE_HOME="$prefix/state" NOTEWRIGHT_DRIVE="$prefix/user/script.txt" \
  "$prefix/bin/notewright" songs/DEMO.TRK 2>&1 || true)
grep -q 'MusicTitle: Quarry Lights' <<<"$screen" || fail "notewright songs/DEMO.TRK: $screen"
grep -q 'Filename    "DEMO    "' <<<"$screen" || fail "the editor does not name DEMO"

desktop=$prefix/share/applications/$app_id.desktop
[ -f "$desktop" ] || fail "no desktop entry"
grep -qx 'Exec=notewright %f' "$desktop" || fail "the entry does not start notewright on a file"
grep -qx 'Categories=AudioVideo;Audio;Midi;Sequencer;' "$desktop" || fail "categories"

# The icon: a PNG of its own size at each of the usual sizes, transparent in the corner and
# opaque in the middle, and the scalable one.
for size in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/notewright.png
  [ -f "$png" ] || fail "no icon at $size"
  /usr/bin/python3 - "$png" "$size" <<'PY' || fail "icon $size"
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
size = int(sys.argv[2])
assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
pos, idat, header = 8, b'', None
while pos < len(data):
    length, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b'IHDR': header = struct.unpack('>IIBBBBB', body)
    if kind == b'IDAT': idat += body
    pos += 12 + length
assert header[:4] == (size, size, 8, 6), header
raw = zlib.decompress(idat)
stride = 1 + 4 * size
def alpha(x, y): return raw[y * stride + 1 + 4 * x + 3]
assert alpha(0, 0) == 0, 'corner not transparent'
assert alpha(size // 2, size // 2) == 255, 'middle not opaque'
PY
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/notewright.svg" || fail "no scalable icon"

# The MIME type: the database tool accepts the package and files .TRK soundtracks under it.
# Without the tool (Debian's shared-mime-info) the check cannot be made: that fails, not passes.
mime=$prefix/share/mime
[ -f "$mime/packages/notewright.xml" ] || fail "no MIME package"
command -v update-mime-database >/dev/null ||
  fail "update-mime-database is not installed (shared-mime-info)"
XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
  update-mime-database "$mime" 2>&1 | (! grep .) || fail "update-mime-database complained"
grep -q 'audio/x-notewright-soundtrack:\*\.trk' "$mime/globs" || fail "no glob for .trk"
grep -q 'Notewright soundtrack' "$mime/audio/x-notewright-soundtrack.xml" || fail "no type"

for page in notewright notewright-setup; do
  [ -f "$prefix/share/man/man1/$page.1" ] || fail "no manual page $page"
done

missing=()
command -v desktop-file-validate >/dev/null || missing+=(desktop-file-validate)
command -v man >/dev/null || missing+=(man)
command -v appstreamcli >/dev/null || missing+=(appstreamcli)
if [ ${#missing[@]} -ne 0 ]; then
  echo "SKIP: ${missing[*]} not installed"
  exit 77
fi
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
# The AppStream metadata is valid and launches the desktop entry installed beside it.
out=$(appstreamcli validate-tree --no-net "$prefix" 2>&1) || fail "appstreamcli validate-tree: $out"
for page in notewright notewright-setup; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
    "$prefix/share/man/man1/$page.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$prefix/share/man/man1/$page.1" 2>/dev/null |
    grep -q "EXIT STATUS" || fail "man $page has no EXIT STATUS"
done
echo "desktop integration: ok"
