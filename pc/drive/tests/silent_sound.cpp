// Builds without the sound library: a machine with no sound devices at all, which is what the
// echo program needs (it brings its own MPU-401).
#include "pc/sound/sound_system.h"

namespace pc {
namespace {

class SilentSound : public SoundSystem {
 public:
  std::string Problem() const override { return ""; }
  void Silence() override {}
};

}  // namespace

std::unique_ptr<SoundSystem> CreateSoundSystem(Machine&, const SoundOptions&) {
  return std::make_unique<SilentSound>();
}

}  // namespace pc
