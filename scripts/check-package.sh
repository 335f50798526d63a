#!/usr/bin/env bash
# Checks the release as a Debian user meets it. Builds the package from this checkout (with
# Debian's hardening flags) and has lintian look at it; builds the source tarball and, unpacked
# where there is no git, builds it and runs the fast tests; then installs the package with
# apt-get, runs the installed commands and the desktop checks against the installed files, purges
# it and checks that nothing it installed is left. Needs root (or sudo) for apt-get; the
# package is purged however the checks end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-package
jobs=$(nproc 2>/dev/null || echo 2)
as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export JACK_NO_START_SERVER=1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Another install of the program is not this check's to remove, and would hide what this
# package does.
if dpkg-query -W -f='${Status}' notewright 2>/dev/null | grep -q "ok installed"; then
  fail "the package notewright is installed already: purge it before this check"
fi
[ ! -e /usr/bin/notewright ] || fail "/usr/bin/notewright exists and belongs to no package notewright"

work=$(mktemp -d)
# Tests that run as root try things as a user without rights too, who must reach the build.
chmod 755 "$work"
installed=no
cleanup() {
  if [ "$installed" = yes ]; then
    echo "== purging the package"
    "${as_root[@]}" apt-get purge -y -q notewright >/dev/null || echo "apt-get purge notewright failed" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# Ctrl+C or a kill ends through the exit trap too, so the package never stays installed.
trap 'exit 130' INT
trap 'exit 143' TERM
export XDG_STATE_HOME=$work/state

echo "== the Debian package"
rm -rf "$build"
# Debian's build flags with every hardening option; CMake takes CFLAGS, CXXFLAGS and LDFLAGS
# from the environment at its first run, and the preprocessor's flags go with the compiler's.
eval "$(cd "$top" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS" \
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNOTEWRIGHT_TESTS=OFF -DNOTEWRIGHT_BENCH=OFF >/dev/null
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS ASFLAGS DFLAGS FCFLAGS FFLAGS GCJFLAGS OBJCFLAGS OBJCXXFLAGS
cmake --build "$build" -j"$jobs" --target package >"$work/package.log" ||
  { cat "$work/package.log"; fail "building the package"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/notewright_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
[ -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'inst$|rm$|config$')" ] ||
  fail "the package has maintainer scripts"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in fluid-soundfont-gm fluid-soundfont-gs libfluidsynth libsdl2; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
! grep -qE '(^|[ ,|])jackd2?( |,|$)' <<<"$depends" || fail "the JACK server is a dependency: $depends"
[ "$(dpkg-deb -f "$deb" Recommends)" = jackd2 ] || fail "JACK's server is not recommended"

echo "== lintian"
lintian --fail-on error --display-info "$deb" | tee "$work/lintian.txt" ||
  fail "lintian found errors"
# Every warning left is one the README names, with its reason.
installing=$(sed -n '/^## Installing/,/^## /p' "$top/README.md")
for tag in $(grep '^W: ' "$work/lintian.txt" | awk '{print $3}' | sort -u); do
  grep -qF "\`$tag\`" <<<"$installing" || fail "lintian warns $tag, which the README does not name"
done

# The tarball is made from the repository; unpacked from one, this check has no git to make it.
if [ "$(git -C "$top" rev-parse --show-toplevel 2>/dev/null)" != "$(cd "$top" && pwd -P)" ]; then
  echo "== the source tarball: skipped, $top is not a git checkout"
else
  echo "== the source tarball, built without git"
  cmake --build "$build" --target dist >"$work/dist.log" || { cat "$work/dist.log"; fail "dist"; }
  tarball=$build/notewright-$version.tar.gz
  [ -f "$tarball" ] || fail "no $tarball"
  tar -xzf "$tarball" -C "$work"
  source=$work/notewright-$version
  [ -f "$source/CMakeLists.txt" ] || fail "the tarball does not unpack into notewright-$version/"
  [ ! -e "$source/.git" ] || fail "the tarball holds .git"
  # A git that is not there: any use of it by the build fails the build.
  mkdir "$work/no-git"
  printf '#!/bin/sh\necho "git is not installed" >&2\nexit 127\n' >"$work/no-git/git"
  chmod +x "$work/no-git/git"
  (
    export PATH="$work/no-git:$PATH"
    cd "$work"
    cmake -S "$source" -B "$work/source-build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DNOTEWRIGHT_BENCH=OFF >/dev/null
    cmake --build "$work/source-build" -j"$jobs" >"$work/source-build.log" ||
      { tail -50 "$work/source-build.log"; exit 1; }
    # The fast tests: all but the two load fuzzers and the tests whose outcome hangs on time
    # (playback into the synthesizer's audio device and onto JACK, the timer's lateness, signals
    # raced against a render's end), which depend on the machine's load more than on the
    # sources; the test command runs them in the checkout.
    ctest --test-dir "$work/source-build" -j"$jobs" --timeout 600 --output-on-failure \
      -E '^(song_fuzz_|SynthPlayback\.|Periods/Jack(Playback|SinkTest)\.|TickGrid\.TheAudioCallback|timing\.|EdgesTest\.SignalsAtAnyMoment)' \
      >"$work/source-tests.log" ||
      { grep -v -e ' Passed ' -e '^ *Start ' "$work/source-tests.log"; exit 1; }
    tail -3 "$work/source-tests.log"
  ) || fail "the source tarball does not build and pass its fast tests"
  [ "$("$work/source-build/cli/notewright" --version)" = "notewright $version" ] ||
    fail "the tarball's build has another version"
fi

echo "== installing with apt-get"
installed=yes
"${as_root[@]}" apt-get install -y -q "$deb" >"$work/install.log" ||
  { cat "$work/install.log"; fail "apt-get install"; }
dpkg-query -W -f='${Status}' notewright | grep -q "ok installed" || fail "not installed"

echo "== the installed program"
# Always by their full paths, so that nothing here can take a build tree's program instead.
[ "$(/usr/bin/notewright --version)" = "notewright $version" ] || fail "--version"
demo=/usr/share/notewright/songs/DEMO.TRK
info=$(/usr/bin/notewright info "$demo") || fail "notewright info: $info"
grep -q 'Length: \+[0-9]\+ rows' <<<"$info" || fail "notewright info: $info"
# render runs the sound tools from the private folder, which loads the SoundFonts.
/usr/bin/notewright render "$demo" "$work/demo.wav" >"$work/render.log" 2>&1 ||
  { cat "$work/render.log"; fail "notewright render"; }
[ "$(head -c 4 "$work/demo.wav")" = RIFF ] || fail "render wrote no WAV file"
[ "$(stat -c %s "$work/demo.wav")" -gt 1000000 ] || fail "render wrote too little"
# The editor, from the private folder, on the AWE32 path with the card's utility there.
mkdir "$work/user"
cp "$demo" "$work/user/"
printf 'key Space\nscreen\n' >"$work/user/script.txt"
screen=$(cd "$work/user" && NOTEWRIGHT_DRIVE="$work/user/script.txt" /usr/bin/notewright DEMO.TRK 2>&1 || true)
grep -q 'MusicTitle: Quarry Lights' <<<"$screen" || fail "the installed editor: $screen"
[ -x /usr/bin/notewright-setup ] || fail "no notewright-setup"
for page in notewright notewright-setup; do
  path=$(man -w "$page") || fail "man finds no page $page"
  zcat "$path" | sed -n 1p | grep -qF "\"Notewright $version\"" || fail "man $page is not of $version"
done

echo "== the desktop's view of the installed files"
app_id=io.github.notewright.Notewright
desktop=/usr/share/applications/$app_id.desktop
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
metainfo=/usr/share/metainfo/$app_id.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $app_id.desktop"
# The triggers of shared-mime-info and desktop-file-utils have run: .TRK files are soundtracks
# and open in Notewright.
grep -qx 'audio/x-notewright-soundtrack:\*\.trk' /usr/share/mime/globs || fail "no glob for .trk"
[ -f /usr/share/mime/audio/x-notewright-soundtrack.xml ] || fail "the MIME database lacks the type"
grep -q "^audio/x-notewright-soundtrack=.*$app_id.desktop" /usr/share/applications/mimeinfo.cache ||
  fail "the desktop database does not open soundtracks with Notewright"

echo "== purging"
"${as_root[@]}" apt-get purge -y -q notewright >"$work/purge.log" ||
  { cat "$work/purge.log"; fail "apt-get purge"; }
installed=no
# Nothing the package held is left: every file is gone, and every directory too unless another
# package owns it; nor what the triggers made of it.
left=()
while read -r path; do
  path=/${path#./}
  path=${path%/}
  [ "$path" = / ] && continue
  if [ -d "$path" ]; then
    dpkg-query -S "$path" >/dev/null 2>&1 || left+=("$path/")
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t)
[ ! -e /usr/share/mime/audio/x-notewright-soundtrack.xml ] ||
  left+=(/usr/share/mime/audio/x-notewright-soundtrack.xml)
grep -q notewright /usr/share/mime/globs && left+=("the glob in /usr/share/mime/globs")
grep -q "$app_id" /usr/share/applications/mimeinfo.cache 2>/dev/null &&
  left+=("the entry in /usr/share/applications/mimeinfo.cache")
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
echo "package: ok"
