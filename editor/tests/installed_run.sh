#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed launcher from a directory with
# the setup's batch file: the stand-ins run, then the editor with the batch file's options, on
# the card utility the launcher points SOUND at.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
work=$(mktemp -d)
# The editor keeps its journal of unsaved work here, not in the home directory.
export XDG_STATE_HOME="$work/.state"
trap 'rm -rf "$prefix" "$work"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

cd "$work"
printf '@INTRO\r\n@NOTEWR\r\n' > notewrit.bat
printf 'key Space\nkey Alt+x\n' > script.txt
output=$(env -u SOUND -u BLASTER NOTEWRIGHT_DRIVE=script.txt "$prefix/bin/notewright" 2>&1)
expect() {
  if ! grep -qF -- "$1" <<<"$output"; then
    echo "missing: $1"
    echo "output was:"
    echo "$output"
    exit 1
  fi
}
expect "Amber Quarry presents Notewright."
expect "Welcome to Amber Quarry's Notewright!"
expect "Initializing MPU401 Uart interface..."
expect "Amber Quarry sends kisses..."

# The MPU-401 path straight from the launcher's arguments when there is no batch file.
rm notewrit.bat
output=$(NOTEWRIGHT_DRIVE=script.txt NOTEWRIGHT_MIDI_OUT=none "$prefix/bin/notewright" /MIDI330 /GM 2>&1 || true)
expect "Error while initializing MPU401!"
echo "installed run: ok"
