/*
 * Lists the MIDI ports a user can choose from and finds the one a name means. The listing asks the
 * synthesizer, JACK and the ALSA sequencer in turn, and each adds either its ports or a note, so
 * one that is missing does not hide the others. JACK and ALSA are asked through short-lived
 * clients that are closed again before the list is returned. The remaining JACK helpers work on a
 * client the caller has opened and keeps.
 */
#include "pc/sound/midi_ports.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <climits>
#include <sstream>
#include <utility>

#include "pc/machine.h"
#include "pc/sound/jack_port_names.h"
#include "pc/sound/library_log.h"
#include "pc/sound/synth/sound_fonts.h"

namespace pc {
namespace {

void ListJack(MidiPortList& list) {
  jack_status_t status{};
  // The program never starts a JACK server itself; without one there are no JACK ports.
  jack_client_t* client = jack_client_open("notewright-ports", JackNoStartServer, &status);
  if (!client) {
    list.notes.push_back("JACK: no JACK server is running");
    return;
  }
  // A port that takes MIDI in is where the program's MIDI can go; one that gives MIDI out is
  // where it could come from.
  for (auto [flags, direction] : {std::pair{JackPortIsInput, MidiPortDirection::Output},
                                  std::pair{JackPortIsOutput, MidiPortDirection::Input}}) {
    // A JACK port has one direction, so the two passes do not list it twice.
    JackPortNames found = ListJackMidiPorts(client, flags);
    for (size_t i = 0; i < found.names.size(); ++i) {
      list.ports.push_back(
          {MidiPortKind::Jack, direction, found.names[i], found.aliases[i], std::string()});
    }
  }
  jack_client_close(client);
}

// The sequencer's ports that a program may subscribe to, named as the ALSA output names them
// ("Client:Port 20:0"), so that a name from this list opens that port.
void ListAlsa(MidiPortList& list) {
  snd_seq_t* seq = nullptr;
  if (int failure = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0); failure < 0) {
    list.notes.push_back(std::string("ALSA: no ALSA sequencer (") + snd_strerror(failure) + ")");
    return;
  }
  const int self = snd_seq_client_id(seq);
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  // -1 makes the query start before the first client; the port query below is reset the same way
  // for each client.
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int clientId = snd_seq_client_info_get_client(client);
    // Leaves out this listing's own client and the sequencer's system client, whose ports carry
    // timer and announcement events.
    if (clientId == self || clientId == SND_SEQ_CLIENT_SYSTEM) continue;
    snd_seq_port_info_set_client(port, clientId);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      const unsigned type = snd_seq_port_info_get_type(port);
      if (!(type & (SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH |
                    SND_SEQ_PORT_TYPE_APPLICATION)))
        continue;
      const unsigned caps = snd_seq_port_info_get_capability(port);
      std::ostringstream address;
      address << clientId << ":" << snd_seq_port_info_get_port(port);
      // The address at the end tells apart ports whose client and port names are the same.
      std::string name = std::string(snd_seq_client_info_get_name(client)) + ":" +
                         snd_seq_port_info_get_name(port) + " " + address.str();
      const unsigned writable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
      const unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
      // Both bits are needed: one permits the access, the other permits subscribing to it. A port
      // that qualifies in both directions gets two entries.
      if ((caps & writable) == writable)
        list.ports.push_back(
            {MidiPortKind::Alsa, MidiPortDirection::Output, name, {}, address.str()});
      if ((caps & readable) == readable)
        list.ports.push_back(
            {MidiPortKind::Alsa, MidiPortDirection::Input, name, {}, address.str()});
    }
  }
  snd_seq_close(seq);
}

}  // namespace

// The status is a set of bits and several may be set at once, so the first match in this order
// gives the text. The general failure bit alone falls through to the last line.
std::string JackStatusText(jack_status_t status) {
  if (status & JackServerFailed) return "no JACK server is running";
  if (status & JackServerError) return "the JACK server did not answer";
  if (status & JackNameNotUnique) return "the client name is taken";
  if (status & JackVersionError) return "the JACK server speaks another protocol version";
  if (status & JackShmFailure) return "JACK's shared memory is unavailable";
  return "the JACK client could not be opened";
}

// Gives the nanoseconds to add to a MonotonicNs() time to get JACK's time.
int64_t JackMinusMonotonicNs() {
  // The narrowest of a few back-to-back readings wins.
  int64_t best = 0;
  int64_t bestWidth = INT64_MAX;
  for (int i = 0; i < 16; ++i) {
    int64_t before = MonotonicNs();
    int64_t jack = int64_t(jack_get_time()) * 1000;
    int64_t after = MonotonicNs();
    if (after - before < bestWidth) {
      bestWidth = after - before;
      // JACK's reading is taken to fall midway between the two around it. With before 1000, after
      // 1400 and JACK at 51 us, the offset is 51000 - 1200 = 49800. A narrower gap leaves less
      // room for error, at most half its width apart from JACK's microsecond steps.
      best = jack - (before + (after - before) / 2);
    }
  }
  return best;
}

// Pairs a frame with a time, for use in the process callback, where JACK's cycle times are valid.
// If JACK cannot give them, the time is that of the call.
JackCycleStart CurrentJackCycle(jack_client_t* client) {
  JackCycleStart cycle;
  jack_time_t nextUsecs = 0;
  float periodUsecs = 0;
  if (jack_get_cycle_times(client, &cycle.frame, &cycle.usecs, &nextUsecs, &periodUsecs) != 0) {
    cycle.frame = jack_last_frame_time(client);
    cycle.usecs = jack_get_time();
  }
  return cycle;
}

JackPortNames ListJackMidiPorts(jack_client_t* client, unsigned long flags) {
  JackPortNames found;
  const char** names = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
  const int size = jack_port_name_size();
  // Reused for each port; the aliases are copied into strings before the next port overwrites
  // them.
  std::vector<char> first(size_t(size), '\0'), second(size_t(size), '\0');
  for (int i = 0; names && names[i]; ++i) {
    found.names.emplace_back(names[i]);
    // Added before the port is looked up, so a port that has vanished still has an empty entry and
    // both lists keep the same indexes.
    found.aliases.emplace_back();
    jack_port_t* port = jack_port_by_name(client, names[i]);
    if (!port) continue;
    char* aliases[2] = {first.data(), second.data()};
    int count = jack_port_get_aliases(port, aliases);
    for (int a = 0; a < count && a < 2; ++a) found.aliases.back().emplace_back(aliases[a]);
  }
  // Frees JACK's array; the names were copied above. JACK returns null when no port matches.
  if (names) jack_free(names);
  return found;
}

MidiPortList ListMidiPorts(const std::string& soundFont) {
  QuietenHostLibraries();
  MidiPortList list;
  if (std::string bad = NoReadableSoundFont(soundFont); bad.empty()) {
    list.ports.push_back({MidiPortKind::Synth, MidiPortDirection::Output, "synth", {}, {}});
  } else {
    list.notes.push_back("synth: the SoundFont " + bad + " cannot be read");
  }
  ListJack(list);
  ListAlsa(list);
  return list;
}

int FindMidiPort(const std::vector<std::string>& names, const std::string& wanted,
                 const std::vector<std::vector<std::string>>& aliases) {
  // Exact matches are tried over the whole list first, so "synth:in 1" finds that port even when
  // "synth:in 10" stands before it.
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == wanted) return int(i);
    if (i < aliases.size()) {
      for (const std::string& alias : aliases[i])
        if (alias == wanted) return int(i);
    }
  }
  for (size_t i = 0; i < names.size(); ++i) {
    // Partial matches look at names only; an alias has to match in full. An empty `wanted` is part
    // of every name, so it picks the first unless a name or alias is itself empty.
    if (names[i].find(wanted) != std::string::npos) return int(i);
  }
  return -1;
}

// ListPorts puts these words before a colon and the port's name to build a setting, so they must
// stay the kinds ParseMidiOut and ParseMidiIn accept.
const char* MidiPortKindName(MidiPortKind kind) {
  switch (kind) {
    case MidiPortKind::Synth:
      return "synth";
    case MidiPortKind::Jack:
      return "jack";
    case MidiPortKind::Alsa:
      return "alsa";
  }
  return "";
}

// Seen from the program: "out" is a port it sends to, which JACK itself calls an input.
const char* MidiPortDirectionName(MidiPortDirection direction) {
  return direction == MidiPortDirection::Output ? "out" : "in";
}

}  // namespace pc
