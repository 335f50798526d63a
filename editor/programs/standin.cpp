// The small programs the launcher batch file starts before the editor: INTRO (the program's
// title), MEGAEM and EMUSET (which load and set up the MIDI emulation of a Gravis UltraSound).
// On this machine every MPU-401 address the editor can be told to use answers, and its MIDI
// goes where NOTEWRIGHT_MIDI_OUT sends it, so there is nothing to load: each says what it
// stands for, and none of them fails, so the batch file always goes on to the editor. One
// program, named by argv[0].

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Where the emulated card's MIDI goes, in the words of the end of a sentence.
std::string Destination() {
  const char* value = std::getenv("NOTEWRIGHT_MIDI_OUT");
  std::string choice = value ? value : "";
  if (choice.empty() || choice == "synth") return "goes to the embedded synthesizer";
  return "goes where NOTEWRIGHT_MIDI_OUT=" + choice + " sends it";
}

void Intro() {
  std::printf(
      "\n"
      "  +--------------------------------------------------+\n"
      "  |                                                  |\n"
      "  |               N O T E W R I G H T                |\n"
      "  |                                                  |\n"
      "  |     a MIDI tracker for the keyboard: patterns,   |\n"
      "  |     tracks and an order list, played live        |\n"
      "  |                                                  |\n"
      "  +--------------------------------------------------+\n"
      "\n"
      "  Amber Quarry presents Notewright.\n"
      "\n");
}

}  // namespace

int main(int, char** argv) {
  std::string name = argv[0] ? argv[0] : "";
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  for (char& c : name) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (name == "INTRO") {
    Intro();
  } else if (name == "MEGAEM") {
    std::printf("MEGAEM: UltraSound MPU-401 emulation built in; its MIDI %s.\n",
                Destination().c_str());
  } else if (name == "EMUSET") {
    std::printf("EMUSET: the emulation plays General MIDI here; nothing to set up.\n");
  }
  std::fflush(stdout);
  return 0;
}
