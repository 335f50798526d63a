#!/usr/bin/env bash
# Installs the build into a fresh prefix, then for each device runs the installed setup in an
# empty directory and the installed launcher after it in the same directory: the batch file
# holds the device's lines, the launcher carries them out, and the editor takes the path they
# choose (the card's utility for the AWE32, the external MPU-401 for the others), which its title
# bar names.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
work=$(mktemp -d)
# The editor keeps its journal of unsaved work here, not in the home directory.
export XDG_STATE_HOME="$work/.state"
trap 'rm -rf "$prefix" "$work"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy JACK_NO_START_SERVER=1
unset SOUND BLASTER NOTEWRIGHT_MIDI_OUT NOTEWRIGHT_SOUNDFONT

fail() {
  echo "$device: $1"
  echo "output was:"
  echo "$output"
  exit 1
}

# Each text must appear after the one before it.
expect_in_order() {
  local rest=$output
  for text in "$@"; do
    [[ $rest == *"$text"* ]] || fail "missing, or out of order: $text"
    rest=${rest#*"$text"}
  done
}

# Row 0 of the editor's screen names its path.
expect_title() {
  grep -q "^$1  " <<<"$output" || fail "no title bar: $1"
}

expect_absent() {
  [[ $output != *"$1"* ]] || fail "unexpected: $1"
}

run_device() {
  device=$1 keys=$2 bytes=$3
  rm -rf "${work:?}"/*
  cd "$work"
  printf "$keys" > setup.script
  output=$(NOTEWRIGHT_DRIVE=setup.script "$prefix/bin/notewright-setup" 2>&1)
  printf "$bytes" > expected.bat
  cmp -s notewrit.bat expected.bat || fail "notewrit.bat is $(od -c notewrit.bat)"
  # The editor's splash waits for a key; the structure editor shows its title bar, and Alt+X
  # ends it.
  printf 'key Space\nscreen\nkey Alt+x\n' > editor.script
  output=$(NOTEWRIGHT_DRIVE=editor.script "$prefix/bin/notewright" 2>&1) || fail "exit status $?"
}

farewell=$'Amber Quarry sends kisses...\n\r'

run_device awe32 'key Enter\n' '@INTRO\r\n@NOTEWR\r\n'
expect_in_order "Amber Quarry presents Notewright." "Welcome to Amber Quarry's Notewright!" \
  "Initializing MPU401 Uart interface..." "$farewell"
expect_title " Sound Blaster AWE32 Notewright V1"
expect_absent "MEGAEM"

run_device gravis 'key Down\nkey Enter\nkey 2\nkey Enter\n' \
  '@INTRO\r\n@MEGAEM\r\n@EMUSET\r\n@NOTEWR /MIDI320 /GM\r\n'
expect_in_order "Amber Quarry presents Notewright." "MEGAEM: " "EMUSET: " \
  "Initializing MPU401 Uart interface..." "$farewell"
expect_absent "Welcome to"
expect_title " Roland MPU401 Notewright V1"

run_device mt32 'key Down\nkey Down\nkey Enter\nkey Enter\n' '@INTRO\r\n@NOTEWR /MIDI330 /MT32\r\n'
expect_in_order "Amber Quarry presents Notewright." "Initializing MPU401 Uart interface..." "$farewell"
expect_absent "Welcome to"
expect_title " Roland MPU401 Notewright V1"
expect_absent "MEGAEM"

run_device mpu401 'key End\nkey Enter\nkey 0\nkey Enter\n' '@INTRO\r\n@NOTEWR /MIDI300 /GM\r\n'
expect_in_order "Amber Quarry presents Notewright." "Initializing MPU401 Uart interface..." "$farewell"
expect_absent "Welcome to"
expect_title " Roland MPU401 Notewright V1"
expect_absent "Error while initializing"

# An interface that does not answer is the editor's to report: the batch file did choose the
# external MPU-401.
cd "$work"
output=$(NOTEWRIGHT_MIDI_OUT=none NOTEWRIGHT_DRIVE=editor.script "$prefix/bin/notewright" 2>&1 || true)
device=mpu401-none
expect_in_order "Initializing MPU401 Uart interface..." "Error while initializing MPU401!"
echo "setup then launcher: ok"
