/*
 * Listens for child programs being started and takes a run of the card's utility as the moment to
 * wait for the samples. Any hook found at construction still runs first. The outcome is latched,
 * so neither a success nor a failure is tried again.
 */
#include "pc/sound/awe32_card.h"

#include <cctype>

namespace pc {

bool IsCardUtility(const std::string& hostPath) {
  std::size_t slash = hostPath.find_last_of("/\\");
  std::string base = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  static constexpr char kName[] = "AWEUTIL.COM";
  if (base.size() != sizeof(kName) - 1) return false;
  for (std::size_t i = 0; i < base.size(); ++i) {
    // toupper is undefined for a negative char, which a non-ASCII name can contain.
    if (std::toupper(static_cast<unsigned char>(base[i])) != kName[i]) return false;
  }
  return true;
}

Awe32Card::Awe32Card(ExecHooks& hooks, std::function<bool()> loadSamples,
                     std::function<void()> onFailure)
    : hooks_(hooks),
      previous_(hooks.beforeChild),
      loadSamples_(std::move(loadSamples)),
      onFailure_(std::move(onFailure)) {
  // The lambda holds this, so the object must outlive its hook; the destructor swaps it out.
  hooks_.beforeChild = [this](const std::string& hostPath, const std::string& tail) {
    BeforeChild(hostPath, tail);
  };
}

Awe32Card::~Awe32Card() {
  hooks_.beforeChild = previous_;
}

void Awe32Card::BeforeChild(const std::string& hostPath, const std::string& tail) {
  if (previous_) previous_(hostPath, tail);
  if (!IsCardUtility(hostPath)) return;
  ++utilityRuns_;
  LoadSamples();
}

void Awe32Card::LoadSamples() {
  // Every run of the utility downloads again on a real card; here the samples stay loaded,
  // so only the first run can wait.
  if (loaded_ || failed_) return;
  // An empty loadSamples counts as a failure.
  loaded_ = loadSamples_ && loadSamples_();
  if (!loaded_) {
    failed_ = true;
    if (onFailure_) onFailure_();
  }
}

}  // namespace pc
