// Where an installed Notewright keeps its programs and data, relative to the prefix the
// launcher itself was installed under.
#pragma once

#include <string>

namespace cli {

struct InstallLayout {
  std::string prefix;  // the directory above bin/
  // The editor lives in the private program folder, off PATH: `notewright` starts it.
  std::string Editor() const { return prefix + "/lib/notewright/notewr"; }
  // play and render: the tools that need the synthesizer and the audio and MIDI libraries.
  std::string SoundTools() const { return prefix + "/lib/notewright/notewright-sound"; }
  std::string HelperDirectory() const {
    return prefix + "/lib/notewright";
  }  // INTRO, MEGAEM, EMUSET
  // AWEUTIL.COM, a program of this machine: in the private program folder too, since share/
  // holds only what is the same on every architecture.
  std::string Awe32Directory() const { return prefix + "/lib/notewright/awe32"; }
};

// The layout around the running executable (/proc/self/exe), or around `fallback` when the link
// cannot be read.
InstallLayout LayoutOfThisProgram(const char* fallback);

}  // namespace cli
