// AWEUTIL.COM on this machine: the AWE32 card's set-up utility, which the editor runs once at
// start-up with " /EM:GS /R:0 /C:0". The card itself is the embedded synthesizer, which loads
// its samples while this runs; the utility only checks its options, as the card's own would,
// and leaves the card's MPU-401 port taking MIDI in UART mode (it always does here).

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool Known(const std::string& option) {
  if (option.size() < 2 || option[0] != '/') return false;
  std::string upper;
  for (char c : option) upper += char(c >= 'a' && c <= 'z' ? c - 32 : c);
  return upper == "/EM:GS" || upper == "/EM:GM" || upper == "/EM:MT32" ||
         upper.rfind("/R:", 0) == 0 || upper.rfind("/C:", 0) == 0 || upper == "/S" || upper == "/U";
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!Known(argv[i])) {
      std::fprintf(stderr, "AWEUTIL: unknown option %s\n", argv[i]);
      std::fprintf(stderr,
                   "Options: /EM:GS /EM:GM /EM:MT32 (MIDI emulation), /R:n reverb, /C:n chorus\n");
      return 1;
    }
  }
  return 0;
}
