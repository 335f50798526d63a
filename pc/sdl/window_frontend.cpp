#include "pc/sdl/window_frontend.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "pc/machine.h"
#include "pc/render/present_pacing.h"
#include "pc/sdl/window.h"
#include "pc/sdl/x11_window.h"

namespace pc {
namespace {

// Room left for the window's title bar and borders when the first size is chosen.
constexpr int kDecorationAllowance = 64;

// Changed rows closer than this (frame pixels) go to the display as one rectangle: each
// rectangle is a request of its own, and a text row is 8 or 16 pixels.
constexpr int kRowGapMerged = 8;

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

WindowFrontend::WindowFrontend(Machine& machine, Drawing drawing)
    : machine_(machine),
      keys_(KeySourceFromSetting(std::getenv("NOTEWRIGHT_KEYS"))),
      drawing_(drawing) {
  blinkClock_ = [] { return uint64_t(SDL_GetTicks64()); };
}

WindowFrontend::~WindowFrontend() {
  machine_.midiIn.SetWake(nullptr);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  // Only the video part: the sound system keeps SDL's audio running on its own.
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool WindowFrontend::Open(std::string& error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The window surface is the window's own pixels (shared memory under X11), not a texture of
  // a renderer SDL would otherwise make behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SIGINT and SIGTERM are the program's own (pc/os/console.h), not SDL's quit events.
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
  window_ = SDL_CreateWindow(kProgramTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kBaseWidth * scale, kBaseHeight * scale, SDL_WINDOW_RESIZABLE);
  if (!window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kBaseWidth, kBaseHeight);
  if (drawing_ != Drawing::Renderer && SDL_GetWindowSurface(window_)) {
    drawing_ = Drawing::Surface;
  } else if (drawing_ == Drawing::Surface) {
    error = std::string("the window has no surface to draw into: ") + SDL_GetError();
    return false;
  } else if (!OpenRenderer(error)) {
    return false;
  }
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
    presentPeriodNs_ = 1'000'000'000 / mode.refresh_rate;
  }
  SDL_StartTextInput();
  // MIDI input wakes the wait for a key as a key does.
  machine_.midiIn.SetWake(&WakeForMidiInput);
  originNs_ = MonotonicNs();
  nextPresentNs_ = originNs_;
  UpdateLayout();
  return true;
}

bool WindowFrontend::OpenRenderer(std::string& error) {
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error = std::string("cannot draw into the window: ") + SDL_GetError();
    return false;
  }
  drawing_ = Drawing::Renderer;
  return true;
}

bool WindowFrontend::Fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowFrontend::WakeForMidiInput() {
  // From the input backend's thread: SDL's event queue is safe to post to from any thread,
  // and posting never waits for the main thread. The event itself means nothing to Pump.
  SDL_Event event{};
  event.type = SDL_USEREVENT;
  SDL_PushEvent(&event);
}

void WindowFrontend::WaitForKey(Machine&) {
  for (;;) {
    Pump();
    bool ready = machine_.midiIn.Pending();
    machine_.UnderInterruptLock(
        [&] { ready = ready || machine_.keyboard.Available() || machine_.CloseRequested(); });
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

void WindowFrontend::TitleChanged(Machine&, const TitleState& state) {
  // Called under the machine's lock: the X request waits for the next wait.
  pendingTitle_ = WindowTitleText(state);
}

void WindowFrontend::ApplyTitle() {
  if (pendingTitle_.empty() || !window_) return;
  // SDL keeps the title for itself (and for displays other than X); X hears it from us.
  SDL_SetWindowTitle(window_, pendingTitle_.c_str());
  SetX11WindowTitle(window_, pendingTitle_.c_str());
  pendingTitle_.clear();
}

void WindowFrontend::Pump() {
  ApplyTitle();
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
      TellKeyDownOrUp(event);
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        machine_.UnderInterruptLock([&] { machine_.RequestClose(); });
      } else {
        // A new size gives the window a new surface, drawn from scratch.
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) surfaceDrawn_ = false;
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
  TellKeyDownOrUp(event);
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

void WindowFrontend::TellKeyDownOrUp(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) {
    uint16_t key = HostKeyOf(event.key.keysym.scancode);
    machine_.UnderInterruptLock([&] { machine_.keyboard.KeyDown(key); });
  } else if (event.type == SDL_KEYUP) {
    uint16_t key = HostKeyOf(event.key.keysym.scancode);
    machine_.UnderInterruptLock([&] { machine_.keyboard.KeyUp(key); });
  } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    // No release reaches a window without the keyboard: every key counts as let go.
    machine_.UnderInterruptLock([&] { machine_.keyboard.AllKeysUp(); });
  }
}

void WindowFrontend::ToggleFullscreen() {
  // With no window manager nobody moves the window over the display or gives it back its
  // size afterwards, though SDL lays the picture out as if somebody had: the window does both.
  const bool unmanaged = UnmanagedX11Window(window_);
  if (!Fullscreen()) {
    SDL_GetWindowPosition(window_, &windowedArea_.x, &windowedArea_.y);
    SDL_GetWindowSize(window_, &windowedArea_.w, &windowedArea_.h);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_Rect display;
    if (unmanaged && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) == 0) {
      PlaceX11Window(window_, display);
    }
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    if (unmanaged) PlaceX11Window(window_, windowedArea_);
  }
  surfaceDrawn_ = false;
  UpdateLayout();
  dirty_ = true;
}

void WindowFrontend::UpdateLayout() {
  int width = kBaseWidth, height = kBaseHeight;
  if (renderer_) {
    SDL_GetRendererOutputSize(renderer_, &width, &height);
  } else if (window_) {
    SDL_GetWindowSizeInPixels(window_, &width, &height);
  }
  UpdateLayout(width, height);
}

void WindowFrontend::UpdateLayout(int width, int height) {
  layoutWidth_ = width;
  layoutHeight_ = height;
  scale_ = WholeScale(width, height);
  // Letterboxed: the picture keeps its whole factor, centred, black around it.
  pictureRect_ = {(width - kBaseWidth * scale_) / 2, (height - kBaseHeight * scale_) / 2,
                  kBaseWidth * scale_, kBaseHeight * scale_};
}

void WindowFrontend::PresentIfDue(int64_t nowNs) {
  if (nowNs < nextPresentNs_) return;
  quietChecks_ = PresentNow() ? 0 : quietChecks_ + 1;
  nextPresentNs_ = NextLookNs(nextPresentNs_, nowNs, quietChecks_, presentPeriodNs_);
}

bool WindowFrontend::PresentNow(bool blinkVisible) {
  if (!window_) return false;
  machine_.UnderInterruptLock([&] { TakeSnapshot(machine_.video, snapshot_); });
  bool blink = blinkVisible || BlinkPhaseAt(blinkClock_());
  bool blinkChanged = blink != shownBlink_ && BlinkShows(snapshot_);
  bool drawn = drawing_ == Drawing::Surface ? surfaceDrawn_ : texture_ != nullptr;
  if (!dirty_ && drawn && !blinkChanged && SameDisplay(snapshot_, shown_)) return false;
  bool shown = false;
  if (drawing_ == Drawing::Surface) {
    shown = PresentThroughSurface(blink);
  } else {
    Render(snapshot_, blink, frame_);
    shown = PresentThroughRenderer();
  }
  if (!shown) return false;
  std::swap(shown_, snapshot_);
  shownBlink_ = blink;
  dirty_ = false;
  return true;
}

bool WindowFrontend::PresentThroughSurface(bool blink) {
  // Fetched at every frame: a resize replaces the surface, and the old one is gone.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return false;
  if (surface->w != layoutWidth_ || surface->h != layoutHeight_) {
    UpdateLayout(surface->w, surface->h);
    dirty_ = true;
  }
  bool whole = dirty_ || !surfaceDrawn_;
  // Text that changed in place is drawn again by its rows, straight into the frame the surface
  // shows; anything else is drawn whole and compared with it.
  const bool byCells = !whole && ChangedTextCells(blink);
  const Frame& source = byCells ? surfaceFrame_ : frame_;
  if (!byCells) {
    Render(snapshot_, blink, frame_);
    whole = whole || frame_.width != surfaceFrame_.width || frame_.height != surfaceFrame_.height;
    if (whole) {
      changed_.assign(1, SDL_Rect{0, 0, frame_.width, frame_.height});
    } else {
      FindChanges();
    }
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    surfaceDrawn_ = false;  // the frame may hold what the surface does not
    return false;
  }
  if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  for (const SDL_Rect& area : changed_) CopyToSurface(surface, source, area);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);

  int result = 0;
  if (whole) {
    result = SDL_UpdateWindowSurface(window_);
  } else if (!changed_.empty()) {
    // Mode 13h's 320x200 doubles into the same 640x400 picture.
    const int factor = scale_ * (kBaseWidth / source.width);
    const SDL_Rect bounds{0, 0, surface->w, surface->h};
    windowRects_.clear();
    for (const SDL_Rect& area : changed_) {
      SDL_Rect scaled{pictureRect_.x + area.x * factor, pictureRect_.y + area.y * factor,
                      area.w * factor, area.h * factor};
      SDL_Rect inside;
      if (SDL_IntersectRect(&scaled, &bounds, &inside)) windowRects_.push_back(inside);
    }
    if (!windowRects_.empty()) {
      result = SDL_UpdateWindowSurfaceRects(window_, windowRects_.data(), int(windowRects_.size()));
    }
  }
  // Render fills every pixel of the frame, so the old one can take the next.
  if (!byCells) std::swap(surfaceFrame_, frame_);
  surfaceDrawn_ = result == 0;
  return surfaceDrawn_;
}

bool WindowFrontend::ChangedTextCells(bool blink) {
  const VideoState &now = snapshot_.state, &before = shown_.state;
  if (now.mode != kTextMode || before.mode != kTextMode || now.rows != before.rows ||
      snapshot_.text.size() != shown_.text.size()) {
    return false;
  }
  const int rows = int(snapshot_.text.size() / (kTextColumns * 2));
  if (rows == 0 || surfaceFrame_.width != kBaseWidth || surfaceFrame_.height % rows != 0) {
    return false;
  }
  const int cellHeight = surfaceFrame_.height / rows;
  firstColumn_.assign(size_t(rows), kTextColumns);
  lastColumn_.assign(size_t(rows), -1);
  auto mark = [&](int row, int column) {
    if (row < 0 || row >= rows || column < 0 || column >= kTextColumns) return;
    firstColumn_[size_t(row)] = std::min(firstColumn_[size_t(row)], column);
    lastColumn_[size_t(row)] = std::max(lastColumn_[size_t(row)], column);
  };
  const bool blinkChanged = blink != shownBlink_;
  for (int row = 0; row < rows; ++row) {
    const uint8_t* a = snapshot_.text.data() + size_t(row) * kTextColumns * 2;
    const uint8_t* b = shown_.text.data() + size_t(row) * kTextColumns * 2;
    if (!blinkChanged && std::memcmp(a, b, kTextColumns * 2) == 0) continue;
    for (int column = 0; column < kTextColumns; ++column) {
      const uint8_t* x = a + column * 2;
      const uint8_t* y = b + column * 2;
      if (x[0] != y[0] || x[1] != y[1] || (blinkChanged && (x[1] & 0x80))) mark(row, column);
    }
  }
  // The cursor's cells, where it was and where it is, when it may look different.
  if (blinkChanged || now.cursorRow != before.cursorRow ||
      now.cursorColumn != before.cursorColumn || now.cursorStart != before.cursorStart ||
      now.cursorEnd != before.cursorEnd) {
    mark(before.cursorRow, before.cursorColumn);
    mark(now.cursorRow, now.cursorColumn);
  }
  rowsDrawn_.assign(size_t(rows), false);
  changed_.clear();
  for (int row = 0; row < rows; ++row) {
    if (lastColumn_[size_t(row)] < 0) continue;
    rowsDrawn_[size_t(row)] = true;
    SDL_Rect cells{firstColumn_[size_t(row)] * 8, row * cellHeight,
                   (lastColumn_[size_t(row)] + 1 - firstColumn_[size_t(row)]) * 8, cellHeight};
    SDL_Rect* above = changed_.empty() ? nullptr : &changed_.back();
    if (above && above->y + above->h == cells.y) {
      SDL_UnionRect(above, &cells, above);  // the rows touch: one rectangle
    } else {
      changed_.push_back(cells);
    }
  }
  RenderTextRows(snapshot_, blink, rowsDrawn_, surfaceFrame_);
  return true;
}

void WindowFrontend::FindChanges() {
  changed_.clear();
  const int width = frame_.width;
  const uint32_t* now = frame_.pixels.data();
  const uint32_t* before = surfaceFrame_.pixels.data();
  SDL_Rect* open = nullptr;  // the rectangle the last changed rows went into
  int openEnd = 0;           // the row after its last changed one
  for (int y = 0; y < frame_.height; ++y) {
    const uint32_t* a = now + size_t(y) * width;
    const uint32_t* b = before + size_t(y) * width;
    if (std::memcmp(a, b, size_t(width) * sizeof(uint32_t)) == 0) continue;
    int left = 0, right = width - 1;
    while (a[left] == b[left]) ++left;
    while (a[right] == b[right]) --right;
    if (open && y - openEnd < kRowGapMerged) {
      int x0 = std::min(open->x, left), x1 = std::max(open->x + open->w, right + 1);
      open->x = x0;
      open->w = x1 - x0;
      open->h = y + 1 - open->y;
    } else {
      changed_.push_back({left, y, right + 1 - left, 1});
      open = &changed_.back();
    }
    openEnd = y + 1;
  }
}

void WindowFrontend::CopyToSurface(SDL_Surface* surface, const Frame& frame, const SDL_Rect& area) {
  const int factor = scale_ * (kBaseWidth / frame.width);
  const int bytesPerPixel = surface->format->BytesPerPixel;
  const int left = pictureRect_.x + area.x * factor;
  const int rowPixels = area.w * factor;
  // The part of each scaled row inside the surface: a window smaller than the picture (a window
  // manager may ignore the minimum size) shows the middle of it, as the renderer does.
  const int skip = std::max(0, -left);
  const int count = std::min(rowPixels, surface->w - left) - skip;
  if (count <= 0) return;
  const bool direct =
      surface->format->format == SDL_PIXELFORMAT_RGB888 && skip == 0 && count == rowPixels;
  if (!direct) rowBuffer_.resize(size_t(rowPixels));
  auto* pixels = static_cast<uint8_t*>(surface->pixels);
  for (int y = area.y; y < area.y + area.h; ++y) {
    const int top = pictureRect_.y + y * factor;
    const int firstCopy = std::max(0, -top), endCopy = std::min(factor, surface->h - top);
    if (firstCopy >= endCopy) continue;
    uint8_t* line =
        pixels + size_t(top + firstCopy) * surface->pitch + size_t(left + skip) * bytesPerPixel;
    const uint32_t* source = frame.pixels.data() + size_t(y) * frame.width + area.x;
    uint32_t* row = direct ? reinterpret_cast<uint32_t*>(line) : rowBuffer_.data();
    if (factor == 1) {
      std::memcpy(row, source, size_t(area.w) * sizeof(uint32_t));
    } else {
      for (int x = 0; x < area.w; ++x) std::fill_n(row + x * factor, factor, source[x]);
    }
    if (!direct) {
      SDL_ConvertPixels(count, 1, SDL_PIXELFORMAT_RGB888, row + skip, count * 4,
                        surface->format->format, line, surface->pitch);
    }
    for (int copy = firstCopy + 1; copy < endCopy; ++copy) {
      std::memcpy(line + size_t(copy - firstCopy) * surface->pitch, line,
                  size_t(count) * bytesPerPixel);
    }
  }
}

bool WindowFrontend::PresentThroughRenderer() {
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
  return true;
}

void WindowFrontend::Draw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // Mode 13h's 320x200 doubles into the same 640x400 picture.
  SDL_RenderCopy(renderer_, texture_, nullptr, &pictureRect_);
}

bool WindowFrontend::ReadWindow(Frame& out, std::string& error) {
  if (drawing_ == Drawing::Surface) {
    SDL_Surface* surface = window_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (!surfaceDrawn_ || !surface) {
      error = "nothing drawn yet";
      return false;
    }
    out.width = surface->w;
    out.height = surface->h;
    out.pixels.assign(size_t(surface->w) * surface->h, 0);
    bool ok = SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                                surface->pitch, SDL_PIXELFORMAT_RGB888, out.pixels.data(),
                                surface->w * 4) == 0;
    if (!ok) error = std::string("cannot read the window back: ") + SDL_GetError();
    for (uint32_t& pixel : out.pixels) pixel &= 0xFFFFFF;
    return ok;
  }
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
