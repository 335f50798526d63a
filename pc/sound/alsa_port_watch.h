// The ALSA sequencer port a user named, kept connected while the program runs: a client of the
// watcher's own hears the sequencer's announcements (the system client's announce port); when
// the port in use exits (its program ended, the USB device was unplugged) the owner hears of it
// once, and when a port starts that the user's name picks, the owner opens it again and is
// told. The MIDI output and input each keep one; neither the timer thread nor the main flow
// ever waits for it.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include "pc/host_notices.h"

namespace pc {

class AlsaPortWatch {
 public:
  struct Watched {
    // Opens the port the user's name picks, if one is there: its name as the sequencer's port
    // list gives it ("Client:Port 20:0"), or "" when none opened.
    std::function<std::string()> reopen;
    // The port has gone: the owner stops using it.
    std::function<void()> lost;
    HostNotices* notices = nullptr;
    HostNotice gone = HostNotice::None;
    HostNotice back = HostNotice::None;
  };

  AlsaPortWatch() = default;
  ~AlsaPortWatch() { Stop(); }
  AlsaPortWatch(const AlsaPortWatch&) = delete;
  AlsaPortWatch& operator=(const AlsaPortWatch&) = delete;

  // Watches the port named `inUse` (as the port list names it, its address at the end). False
  // when the sequencer cannot be watched: the port then stays as it is, unwatched.
  bool Start(Watched watched, const std::string& inUse);
  void Stop();

  // The "client:port" at the end of a port's name, as two numbers; false when there is none.
  static bool AddressOf(const std::string& name, int& client, int& port);
  // A name without the address at its end: what a port that came back under another client
  // number is still called.
  static std::string WithoutAddress(const std::string& name);

 private:
  struct Sequencer;
  void Run();

  Watched watched_;
  int client_ = -1, port_ = -1;  // the address in use; -1 while it is gone
  Sequencer* sequencer_ = nullptr;
  int stopFd_ = -1;
  std::thread thread_;
};

}  // namespace pc
