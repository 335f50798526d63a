// The JACK MIDI ports of one direction with their aliases, as the sinks and the port list match
// a name a user gave against them.
#pragma once

#include <jack/jack.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct JackPortNames {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> aliases;  // at the same index as `names`
};

// `flags` as jack_get_ports takes them (JackPortIsInput: the ports MIDI can be sent to).
JackPortNames ListJackMidiPorts(jack_client_t* client, unsigned long flags);

// Why jack_client_open failed, in the user's words ("no JACK server is running").
std::string JackStatusText(jack_status_t status);

// JACK's microsecond clock against the monotonic one (MonotonicNs), in ns, as the MIDI sink and
// source map frames and machine time: measured, since it is usually but not always the same.
int64_t JackMinusMonotonicNs();

// The current process cycle's first frame and its time on JACK's clock, for a process
// callback; real-time safe.
struct JackCycleStart {
  jack_nframes_t frame = 0;
  jack_time_t usecs = 0;
};
JackCycleStart CurrentJackCycle(jack_client_t* client);

}  // namespace pc
