// The small programs the launcher batch file starts before the editor: INTRO (a greeting),
// MEGAEM and EMUSET (which load and set up MIDI emulation on a Gravis UltraSound). On this
// machine every card is the embedded synthesizer, so they have nothing to load; each says what
// it stands for, so a user who reads the batch file sees it work. One program, named by argv[0].

#include <cstdio>
#include <cstring>
#include <string>

int main(int, char** argv) {
  std::string name = argv[0];
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  for (char& c : name) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (name == "INTRO") {
    std::printf("Amber Quarry presents Notewright.\n");
  } else if (name == "MEGAEM") {
    std::printf("MIDI emulation resident: the embedded synthesizer answers at the MPU-401 port.\n");
  } else if (name == "EMUSET") {
    std::printf("MIDI emulation set up: General MIDI patches.\n");
  } else {
    std::fprintf(stderr, "%s: nothing to do\n", name.c_str());
    return 1;
  }
  return 0;
}
