#include "pc/sound/jack_port_watch.h"

#include <jack/jack.h>

#include <chrono>

namespace pc {

void JackPortWatch::Start(Watched watched, bool connected) {
  watched_ = std::move(watched);
  thread_ = std::thread([this, connected] { Run(connected); });
}

void JackPortWatch::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void JackPortWatch::Registration(uint32_t, int registered, void* watch) {
  // JACK's notification thread: it only wakes the watcher.
  if (!registered) return;
  auto& self = *static_cast<JackPortWatch*>(watch);
  {
    std::lock_guard<std::mutex> lock(self.mutex_);
    self.portsChanged_ = true;
  }
  self.wake_.notify_all();
}

void JackPortWatch::Run(bool connected) {
  // A quarter of a second between looks when nothing is heard: a port's going is seen by its
  // connection count, its coming back also by the registration JACK announces.
  constexpr auto kLookEvery = std::chrono::milliseconds(250);
  auto post = [this](HostNotice notice) {
    if (watched_.notices) watched_.notices->Post(notice);
  };
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, kLookEvery, [this] { return stopping_ || portsChanged_; });
    if (stopping_ || (watched_.serverGone && *watched_.serverGone)) break;
    portsChanged_ = false;
    lock.unlock();
    if (connected && jack_port_connected(watched_.port) == 0) {
      connected = false;
      if (watched_.lost) watched_.lost();
      post(watched_.gone);
    }
    if (!connected && watched_.connect()) {
      connected = true;
      post(watched_.back);
    }
    lock.lock();
  }
}

}  // namespace pc
