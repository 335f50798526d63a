/*
 * Follows one sequencer port from a thread with a sequencer client of its own, which is connected
 * to the system's announcements. Start takes the port's address from its name and starts the
 * thread; Run compares each exit with that address and, while no port is in use, tries the owner's
 * reopen after a port starts. The address belongs to the thread once it runs, and Stop joins the
 * thread before releasing what it reads.
 */
#include "pc/sound/alsa_port_watch.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace pc {

struct AlsaPortWatch::Sequencer {
  snd_seq_t* seq = nullptr;
};

// Splits at the last space and the last colon after it, so "Client:Port 20:0" gives 20 and 0
// whatever the name holds before. On false, `client` and `port` are left as they were.
bool AlsaPortWatch::AddressOf(const std::string& name, int& client, int& port) {
  size_t space = name.rfind(' ');
  size_t colon = name.rfind(':');
  if (space == std::string::npos || colon == std::string::npos || colon < space) return false;
  const std::string clientText = name.substr(space + 1, colon - space - 1);
  const std::string portText = name.substr(colon + 1);
  if (clientText.empty() || portText.empty()) return false;
  for (char c : clientText + portText)
    if (c < '0' || c > '9') return false;
  client = std::atoi(clientText.c_str());
  port = std::atoi(portText.c_str());
  return true;
}

std::string AlsaPortWatch::WithoutAddress(const std::string& name) {
  int client = 0, port = 0;
  if (!AddressOf(name, client, port)) return name;
  return name.substr(0, name.rfind(' '));
}

bool AlsaPortWatch::Start(Watched watched, const std::string& inUse) {
  watched_ = std::move(watched);
  if (!AddressOf(inUse, client_, port_)) return false;
  snd_seq_t* seq = nullptr;
  // Non-blocking, so that Run's reading loop ends when the queue is empty and goes back to poll,
  // where it can also see the stop.
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) return false;
  snd_seq_set_client_name(seq, "notewright-watch");
  const int own = snd_seq_create_simple_port(seq, "announcements",
                                             SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                             SND_SEQ_PORT_TYPE_APPLICATION);
  if (own < 0 ||
      snd_seq_connect_from(seq, own, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0) {
    snd_seq_close(seq);
    return false;
  }
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  if (stopFd_ < 0) {
    snd_seq_close(seq);
    return false;
  }
  sequencer_ = new Sequencer{seq};
  thread_ = std::thread([this] { Run(); });
  return true;
}

void AlsaPortWatch::Stop() {
  if (thread_.joinable()) {
    // An eventfd takes its count as eight bytes, hence the uint64_t.
    uint64_t one = 1;
    if (write(stopFd_, &one, sizeof one) < 0) {
      // The thread would wait on; nothing else can reach it.
    }
    thread_.join();
  }
  if (sequencer_) {
    snd_seq_close(sequencer_->seq);
    delete sequencer_;
    sequencer_ = nullptr;
  }
  if (stopFd_ >= 0) close(stopFd_);
  stopFd_ = -1;
}

void AlsaPortWatch::Run() {
  snd_seq_t* seq = sequencer_->seq;
  const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
  std::vector<pollfd> fds(size_t(count) + 1);
  snd_seq_poll_descriptors(seq, fds.data(), unsigned(count), POLLIN);
  fds[size_t(count)] = {stopFd_, POLLIN, 0};
  auto post = [this](HostNotice notice) {
    if (watched_.notices) watched_.notices->Post(notice);
  };
  for (;;) {
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
    if (fds[size_t(count)].revents & POLLIN) return;
    // Acted on only after the queue is drained: an exit and a start read together clear the old
    // address first, and several starts cause one reopen.
    bool started = false;
    snd_seq_event_t* event = nullptr;
    while (snd_seq_event_input(seq, &event) >= 0 && event) {
      switch (event->type) {
        case SND_SEQ_EVENT_PORT_EXIT:
          if (client_ >= 0 && event->data.addr.client == client_ &&
              event->data.addr.port == port_) {
            // Cleared first, so the client's exit following its port's exit no longer matches and
            // the loss is told once.
            client_ = port_ = -1;
            if (watched_.lost) watched_.lost();
            post(watched_.gone);
          }
          break;
        case SND_SEQ_EVENT_CLIENT_EXIT:
          if (client_ >= 0 && event->data.addr.client == client_) {
            client_ = port_ = -1;
            if (watched_.lost) watched_.lost();
            post(watched_.gone);
          }
          break;
        case SND_SEQ_EVENT_PORT_START:
          started = true;
          break;
        default:
          break;
      }
    }
    // A port that started may be the one of the user's name.
    if (started && client_ < 0) {
      // If nothing opened, client_ stays -1 and the next port start tries again.
      const std::string opened = watched_.reopen();
      if (!opened.empty() && AddressOf(opened, client_, port_)) post(watched_.back);
    }
  }
}

}  // namespace pc
