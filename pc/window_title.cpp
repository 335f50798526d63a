/*
 * Joins the title's parts left to right from the given state alone.
 */
#include "pc/window_title.h"

namespace pc {
namespace {

constexpr const char* kUnsavedMark = "\u2022 ";
constexpr const char* kDash = " \u2014 ";
constexpr const char* kDot = " \u00B7 ";

}  // namespace

std::string WindowTitleText(const TitleState& state) {
  if (state.document.empty()) return kProgramTitle;
  std::string text = state.unsaved ? kUnsavedMark : "";
  text += state.document;
  // A negative octave drops the instrument and recording parts too, leaving "DEMO.TRK —
  // Notewright"; octave 0 still shows.
  if (state.octave >= 0) {
    text += kDash;
    text += "Octave " + std::to_string(state.octave);
    if (!state.instrument.empty()) text += kDot + state.instrument;
    // One operand must be a std::string, since two character pointers cannot be added.
    if (state.recording) text += std::string(kDot) + "Recording";
  }
  text += kDash;
  text += kProgramTitle;
  return text;
}

}  // namespace pc
