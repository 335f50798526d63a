#include "pc/sdl/window_frontend.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "pc/machine.h"
#include "pc/sdl/window.h"

namespace pc {
namespace {

constexpr int kQuietChecksBeforeIdle = 60;
constexpr int64_t kIdleCheckPeriodNs = 50'000'000;

// Room left for the window's title bar and borders when the first size is chosen.
constexpr int kDecorationAllowance = 64;

bool SameDisplay(const DisplaySnapshot& a, const DisplaySnapshot& b) {
  const VideoState &x = a.state, &y = b.state;
  return x.mode == y.mode && x.rows == y.rows && x.cursorStart == y.cursorStart &&
         x.cursorEnd == y.cursorEnd && x.cursorRow == y.cursorRow &&
         x.cursorColumn == y.cursorColumn && a.text == b.text && a.graphics == b.graphics &&
         a.dac == b.dac;
}

// Whether the picture changes with the blink phase: a text cell with its blink bit, or the
// cursor. Only then does a phase change call for a new frame.
bool BlinkShows(const DisplaySnapshot& display) {
  if (display.state.mode != kTextMode) return false;
  if (display.state.CursorVisible()) return true;
  for (size_t i = 1; i < display.text.size(); i += 2)
    if (display.text[i] & 0x80) return true;
  return false;
}

// The largest whole factor by which 640x400 fits into width x height, at least 1.
int WholeScale(int width, int height) {
  return std::max(
      1, std::min(width / WindowFrontend::kBaseWidth, height / WindowFrontend::kBaseHeight));
}

}  // namespace

WindowFrontend::WindowFrontend(Machine& machine)
    : machine_(machine), keys_(KeySourceFromSetting(std::getenv("NOTEWRIGHT_KEYS"))) {
  blinkClock_ = [] { return uint64_t(SDL_GetTicks64()); };
}

WindowFrontend::~WindowFrontend() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  // Only the video part: the sound system keeps SDL's audio running on its own.
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool WindowFrontend::Open(std::string& error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // SIGINT and SIGTERM are the program's own (pc/host/console.h), not SDL's quit events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window (") + SDL_GetError() +
            "); without a display, set SDL_VIDEODRIVER=dummy";
    return false;
  }
  videoStarted_ = true;

  SDL_Rect usable{0, 0, kBaseWidth, kBaseHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, kBaseWidth, kBaseHeight};
  int scale = WholeScale(usable.w, usable.h - kDecorationAllowance);
  window_ = SDL_CreateWindow("Notewright", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kBaseWidth * scale, kBaseHeight * scale, SDL_WINDOW_RESIZABLE);
  if (!window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kBaseWidth, kBaseHeight);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error = std::string("cannot draw into the window: ") + SDL_GetError();
    return false;
  }
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
    presentPeriodNs_ = 1'000'000'000 / mode.refresh_rate;
  }
  SDL_StartTextInput();
  originNs_ = MonotonicNs();
  nextPresentNs_ = originNs_;
  UpdateLayout();
  return true;
}

bool WindowFrontend::Fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowFrontend::WaitForKey(Machine&) {
  for (;;) {
    Pump();
    bool ready = false;
    machine_.UnderInterruptLock(
        [&] { ready = machine_.keyboard.Available() || machine_.CloseRequested(); });
    if (ready) return;
    PresentIfDue(MonotonicNs());
    WaitUntil(nextPresentNs_);
  }
}

void WindowFrontend::WaitFrame(Machine&) {
  int64_t now = MonotonicNs();
  const int64_t boundary = originNs_ + ((now - originNs_) / kFramePeriodNs + 1) * kFramePeriodNs;
  for (;;) {
    Pump();
    now = MonotonicNs();
    PresentIfDue(now);
    if (now >= boundary) return;
    WaitUntil(std::min(boundary, nextPresentNs_));
  }
}

void WindowFrontend::ChildStarting(Machine&) {
  // The screen the child was started from -- "Downloading Samples..." -- is shown at once,
  // blinking text visible, however soon the child takes the main thread's attention.
  dirty_ = true;
  PresentNow(true);
  // The child reads the terminal; keys typed into the window meanwhile belong to nobody.
  childRunning_ = true;
  keys_.Reset();
  machine_.UnderInterruptLock([&] { machine_.keyboard.SetHeldFlags(0); });
  publishedFlags_ = 0;
}

void WindowFrontend::ChildEnded(Machine&) {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  // Ctrl+C typed to the child reaches this process too, and SDL turns it into a quit event.
  SDL_FlushEvent(SDL_QUIT);
  keys_.Reset();
  childRunning_ = false;
  dirty_ = true;
}

bool WindowFrontend::ChildRunning(Machine&) {
  // The window keeps answering the desktop, which would otherwise call it hung, and redraws
  // when uncovered or resized. Keys are dropped as in Pump; a quit event is not a close (the
  // terminal's Ctrl+C makes one), but closing the window is, once the child has ended.
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, kChildWaitMs)) {
    do {
      if (event.type != SDL_QUIT) HandleEvent(event);
    } while (SDL_PollEvent(&event));
  }
  PresentIfDue(MonotonicNs());
  return true;
}

void WindowFrontend::Pump() {
  SDL_Event event;
  bool any = false;
  while (SDL_PollEvent(&event)) {
    HandleEvent(event);
    any = true;
  }
  PublishModifiers();
  if (any) {
    // What the event leads to is shown as soon as it is drawn.
    quietChecks_ = 0;
    nextPresentNs_ = std::min(nextPresentNs_, MonotonicNs());
  }
}

void WindowFrontend::PublishModifiers() {
  uint8_t flags = childRunning_ ? 0 : ShiftFlagsFor(uint16_t(SDL_GetModState()));
  if (flags == publishedFlags_) return;
  // The timer thread reads the flag byte under the lock (Alt fast-forwards).
  machine_.UnderInterruptLock([&] { machine_.keyboard.SetHeldFlags(flags); });
  publishedFlags_ = flags;
}

void WindowFrontend::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      machine_.UnderInterruptLock([&] { machine_.RequestClose(); });
      return;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        machine_.UnderInterruptLock([&] { machine_.RequestClose(); });
      } else {
        UpdateLayout();
        dirty_ = true;
      }
      return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = nullptr;
      textureWidth_ = textureHeight_ = 0;
      dirty_ = true;
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      break;
    default:
      return;
  }
  if (event.type != SDL_TEXTINPUT && !childRunning_) {
    uint8_t flags = ShiftFlagsFor(event.key.keysym.mod);
    if (flags != publishedFlags_) {
      machine_.UnderInterruptLock([&] { machine_.keyboard.SetHeldFlags(flags); });
      publishedFlags_ = flags;
    }
  }
  if (event.type == SDL_KEYDOWN && (event.key.keysym.mod & KMOD_ALT) &&
      (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)) {
    // The window's own key: never reaches the program.
    if (!event.key.repeat) ToggleFullscreen();
    keys_.Reset();
    return;
  }
  if (childRunning_) return;
  if (std::optional<BiosKey> key = keys_.Translate(event)) {
    // A full queue drops the key, as the BIOS does (it beeps).
    machine_.UnderInterruptLock([&] { machine_.keyboard.Push(*key); });
  }
}

void WindowFrontend::ToggleFullscreen() {
  SDL_SetWindowFullscreen(window_, Fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  UpdateLayout();
  dirty_ = true;
}

void WindowFrontend::UpdateLayout() {
  int width = kBaseWidth, height = kBaseHeight;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &width, &height);
  scale_ = WholeScale(width, height);
  // Letterboxed: the picture keeps its whole factor, centred, black around it.
  pictureRect_ = {(width - kBaseWidth * scale_) / 2, (height - kBaseHeight * scale_) / 2,
                  kBaseWidth * scale_, kBaseHeight * scale_};
}

void WindowFrontend::PresentIfDue(int64_t nowNs) {
  if (nowNs < nextPresentNs_) return;
  quietChecks_ = PresentNow() ? 0 : quietChecks_ + 1;
  // A screen that has not changed for a second is looked at twenty times a second, not at the
  // display's rate: an idle editor then hardly wakes.
  int64_t period = quietChecks_ > kQuietChecksBeforeIdle ? kIdleCheckPeriodNs : presentPeriodNs_;
  nextPresentNs_ += period;
  if (nextPresentNs_ <= nowNs) nextPresentNs_ = nowNs + period;  // fell behind
}

bool WindowFrontend::PresentNow(bool blinkVisible) {
  if (!renderer_) return false;
  machine_.UnderInterruptLock([&] { TakeSnapshot(machine_.video, snapshot_); });
  bool blink = blinkVisible || BlinkPhaseAt(blinkClock_());
  bool blinkChanged = blink != shownBlink_ && BlinkShows(snapshot_);
  if (!dirty_ && texture_ && !blinkChanged && SameDisplay(snapshot_, shown_)) return false;
  Render(snapshot_, blink, frame_);
  if (!texture_ || frame_.width != textureWidth_ || frame_.height != textureHeight_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 frame_.width, frame_.height);
    if (!texture_) return false;
    textureWidth_ = frame_.width;
    textureHeight_ = frame_.height;
  }
  SDL_UpdateTexture(texture_, nullptr, frame_.pixels.data(), frame_.width * 4);
  Draw();
  SDL_RenderPresent(renderer_);
  std::swap(shown_, snapshot_);
  shownBlink_ = blink;
  dirty_ = false;
  return true;
}

void WindowFrontend::Draw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // Mode 13h's 320x200 doubles into the same 640x400 picture.
  SDL_RenderCopy(renderer_, texture_, nullptr, &pictureRect_);
}

bool WindowFrontend::ReadWindow(Frame& out, std::string& error) {
  if (!renderer_ || !texture_) {
    error = "nothing drawn yet";
    return false;
  }
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  out.width = width;
  out.height = height;
  out.pixels.assign(size_t(width) * height, 0);
  Draw();
  bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, out.pixels.data(),
                                 width * 4) == 0;
  if (!ok) error = std::string("cannot read the window back: ") + SDL_GetError();
  SDL_RenderPresent(renderer_);
  for (uint32_t& pixel : out.pixels) pixel &= 0xFFFFFF;
  return ok;
}

void WindowFrontend::WaitUntil(int64_t deadlineNs) {
  int64_t remaining = deadlineNs - MonotonicNs();
  if (remaining <= 0) return;
  // SDL waits in whole milliseconds; the rest is slept so frame boundaries stay exact.
  int ms = int(remaining / 1'000'000);
  if (ms > 0 && SDL_WaitEventTimeout(nullptr, ms)) return;  // an event arrived
  remaining = deadlineNs - MonotonicNs();
  if (remaining > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(remaining));
}

std::unique_ptr<Frontend> CreateWindowFrontend(Machine& machine, std::string& error) {
  auto frontend = std::make_unique<WindowFrontend>(machine);
  if (!frontend->Open(error)) return nullptr;
  return frontend;
}

}  // namespace pc
