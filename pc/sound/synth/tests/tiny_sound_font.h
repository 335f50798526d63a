// A SoundFont of a few bytes, written by the tests themselves: one looped square wave, offered
// as each of the presets asked for.
#pragma once

#include <filesystem>
#include <utility>
#include <vector>

namespace pc::test {

// Writes a .sf2 whose presets are the (bank, program) pairs given.
void WriteTinySoundFont(const std::filesystem::path& path,
                        const std::vector<std::pair<int, int>>& presets);

}  // namespace pc::test
