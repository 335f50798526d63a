// The SDL2 window behind CreateWindowFrontend. All of it runs on the main thread, inside the
// main flow's waits, with the machine lock released: the display is copied under the lock and
// drawn outside it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/frontend.h"
#include "pc/render/renderer.h"
#include "pc/sdl/key_map.h"

namespace pc {

class Machine;

class WindowFrontend : public Frontend {
 public:
  static constexpr int kBaseWidth = 640;
  static constexpr int kBaseHeight = 400;
  // The VGA's refresh in text mode 3 and mode 13h.
  static constexpr int64_t kFramePeriodNs = 1'000'000'000 / 70;
  // How long one wait for events lasts while a child runs: the child's end is noticed this late.
  static constexpr int kChildWaitMs = 50;

  // How frames reach the window. Surface: the changed parts of the picture are scaled into the
  // window's own pixels and only those areas are sent to the display; no GL context is made.
  // Renderer: the whole frame goes through an SDL_Renderer texture, for the displays that have
  // no window surface. Automatic takes the surface when the window has one.
  enum class Drawing { Automatic, Surface, Renderer };

  explicit WindowFrontend(Machine& machine, Drawing drawing = Drawing::Automatic);
  ~WindowFrontend() override;
  WindowFrontend(const WindowFrontend&) = delete;
  WindowFrontend& operator=(const WindowFrontend&) = delete;

  // Opens the window; false with `error` set when no display can be opened.
  bool Open(std::string& error);

  void WaitForKey(Machine& machine) override;
  void WaitFrame(Machine& machine) override;
  void ChildStarting(Machine& machine) override;
  void ChildEnded(Machine& machine) override;
  bool ChildRunning(Machine& machine) override;
  void TitleChanged(Machine& machine, const TitleState& state) override;

  // Handles every pending host event (keys, modifiers, window changes, close) without waiting.
  void Pump();
  // Draws the display into the window now, whether or not a frame is due; `blinkVisible`
  // draws blinking cells in their visible phase instead of the clock's.
  // True when a new frame was shown.
  bool PresentNow(bool blinkVisible = false);
  // What the window shows, read back from it: its whole drawable area.
  bool ReadWindow(Frame& out, std::string& error);
  // The whole factor the 640x400 picture is scaled by, and where it sits in the window.
  int Scale() const { return scale_; }
  SDL_Rect PictureRect() const { return pictureRect_; }
  bool Fullscreen() const;
  SDL_Window* Window() const { return window_; }
  // Surface or Renderer, once open.
  Drawing DrawingUsed() const { return drawing_; }
  // Where the blink phase comes from: SDL's milliseconds unless replaced (a test).
  void SetBlinkClock(std::function<uint64_t()> milliseconds) {
    blinkClock_ = std::move(milliseconds);
  }

 private:
  // Gives the window the title last handed over, outside the machine's lock.
  void ApplyTitle();
  // The machine's MIDI input queue calls this when messages wait: it ends SDL's wait.
  static void WakeForMidiInput();
  void HandleEvent(const SDL_Event& event);
  // Tells the keyboard which physical keys are down, so that the program can see one let go.
  void TellKeyDownOrUp(const SDL_Event& event);
  void PublishModifiers();
  void ToggleFullscreen();
  // Renders and presents when the display rate says a frame is due.
  void PresentIfDue(int64_t nowNs);
  bool OpenRenderer(std::string& error);
  // Shows frame_ through the renderer, whole.
  bool PresentThroughRenderer();
  // Shows snapshot_ in the window surface: the parts that differ from what it holds, or all of
  // it after `dirty_`.
  bool PresentThroughSurface(bool blink);
  // When snapshot_ is the text screen of shown_ with some cells changed: the rectangles of
  // those cells into changed_ and their rows drawn again into surfaceFrame_. False otherwise.
  bool ChangedTextCells(bool blink);
  // Writes the frame's rectangle `area` (frame pixels), scaled, into the surface.
  void CopyToSurface(SDL_Surface* surface, const Frame& frame, const SDL_Rect& area);
  // The rectangles of frame_ that differ from surfaceFrame_, into changed_.
  void FindChanges();
  void Draw();
  // The picture's factor and place for a drawable area of width x height pixels.
  void UpdateLayout(int width, int height);
  void UpdateLayout();
  // Waits for a host event, at most until `deadlineNs` on the machine's monotonic clock.
  void WaitUntil(int64_t deadlineNs);

  Machine& machine_;
  KeyTranslator keys_;
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  Drawing drawing_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  int scale_ = 1;
  SDL_Rect pictureRect_{0, 0, kBaseWidth, kBaseHeight};
  int layoutWidth_ = kBaseWidth, layoutHeight_ = kBaseHeight;  // the area the layout is for
  SDL_Rect windowedArea_{0, 0, kBaseWidth, kBaseHeight};  // where the window was before full screen
  // The surface path: the frame the surface shows (unscaled), the areas that changed since,
  // and the same in window pixels; a row in the surface's format when it is not 0x00RRGGBB.
  Frame surfaceFrame_;
  bool surfaceDrawn_ = false;
  std::vector<SDL_Rect> changed_;
  std::vector<SDL_Rect> windowRects_;
  std::vector<uint32_t> rowBuffer_;
  std::vector<int> firstColumn_, lastColumn_;  // of the changed cells, by text row
  std::vector<bool> rowsDrawn_;

  DisplaySnapshot snapshot_;
  DisplaySnapshot shown_;  // what the window shows, to skip redrawing an unchanged screen
  bool shownBlink_ = false;
  bool dirty_ = true;  // the window needs drawing whatever the screen holds
  Frame frame_;
  std::function<uint64_t()> blinkClock_;

  int64_t originNs_ = 0;  // the 70 Hz frame grid starts here
  int64_t presentPeriodNs_ = 1'000'000'000 / 60;
  int64_t nextPresentNs_ = 0;
  // Looks at the display that found nothing to show, in a row: past a second of them the window
  // looks less often, until a change or an event.
  int quietChecks_ = 0;
  bool childRunning_ = false;
  uint8_t publishedFlags_ = 0xFF;
  std::string pendingTitle_;  // not yet given to the window; empty when it has it
};

}  // namespace pc
