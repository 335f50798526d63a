// The AWE32 card as the program meets it: its utility, AWEUTIL.COM, is the moment the card's
// samples go into the synthesizer. While the utility runs (the program shows "Downloading
// Samples..."), the card waits for the synthesizer's SoundFonts to finish loading; the load
// itself started in the background when the machine was built, so a first run rarely waits.
#pragma once

#include <functional>
#include <string>

#include "pc/dos.h"

namespace pc {

// Is `hostPath` the card's utility? Its base name is AWEUTIL.COM in any case, after either
// kind of path separator.
bool IsCardUtility(const std::string& hostPath);

class Awe32Card {
 public:
  // `loadSamples` blocks until the samples are in and says whether they are; `onFailure` is
  // told once when they cannot be (the card then stops answering).
  Awe32Card(ExecHooks& hooks, std::function<bool()> loadSamples, std::function<void()> onFailure);
  ~Awe32Card();  // puts back the hook it found
  Awe32Card(const Awe32Card&) = delete;
  Awe32Card& operator=(const Awe32Card&) = delete;

  // What a run of the utility does to the card, for a host tool that plays without one.
  void LoadSamples();

  int UtilityRuns() const { return utilityRuns_; }
  bool SamplesLoaded() const { return loaded_; }

 private:
  void BeforeChild(const std::string& hostPath, const std::string& tail);

  ExecHooks& hooks_;
  std::function<void(const std::string&, const std::string&)> previous_;
  std::function<bool()> loadSamples_;
  std::function<void()> onFailure_;
  int utilityRuns_ = 0;
  bool loaded_ = false;
  bool failed_ = false;
};

}  // namespace pc
