// The JACK port a user named by name, kept connected while the program runs: when the other
// end goes away (its client ended, the device was unplugged) the owner hears of it once and is
// told again when a port of that name comes back and has been connected. JACK's own threads
// only wake the watcher's thread; it alone asks the server, which may wait. The MIDI output
// and input each keep one.
#pragma once

#include <jack/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "pc/host_notices.h"

namespace pc {

class JackPortWatch {
 public:
  struct Watched {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;  // our own port, whose connections are watched
    // Connects `port` to the port of the user's name, if one is there: true when connected.
    std::function<bool()> connect;
    // The connection has gone: the owner forgets where it was connected.
    std::function<void()> lost;
    HostNotices* notices = nullptr;
    HostNotice gone = HostNotice::None;
    HostNotice back = HostNotice::None;
    const std::atomic<bool>* serverGone = nullptr;
  };

  JackPortWatch() = default;
  ~JackPortWatch() { Stop(); }
  JackPortWatch(const JackPortWatch&) = delete;
  JackPortWatch& operator=(const JackPortWatch&) = delete;

  // Starts the thread; `connected` says whether the port is connected now.
  void Start(Watched watched, bool connected);
  // Joins the thread (before the client closes).
  void Stop();

  // For jack_set_port_registration_callback, with the watch as its argument (set before the
  // client is activated): a port that came may be the one to connect again.
  static void Registration(uint32_t port, int registered, void* watch);

 private:
  void Run(bool connected);

  Watched watched_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;      // guarded by mutex_
  bool portsChanged_ = false;  // guarded by mutex_
};

}  // namespace pc
