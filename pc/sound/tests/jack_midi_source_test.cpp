// The JACK MIDI input on a private jackd with the dummy backend: another client's messages reach
// the machine's MIDI input queue whole, channel messages only, stamped with machine times that
// lie between their sending and their arrival.
#include "pc/sound/jack_midi_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "pc/midi_realtime.h"
#include "pc/sound/jack_midi_sink.h"
#include "tests/support/jack_test_server.h"

namespace pc {
namespace {

using Clock = std::chrono::steady_clock;

MidiMessage Message(std::vector<uint8_t> bytes) {
  MidiMessage message;
  message.prompt = true;  // out in the next cycle, whatever the machine's clock says
  message.length = uint8_t(bytes.size());
  std::copy(bytes.begin(), bytes.end(), message.bytes.begin());
  return message;
}

// Takes what the queue holds until `count` events have come (or 5 s have passed).
std::vector<MidiInEvent> Collect(MidiInQueue& queue, size_t count) {
  std::vector<MidiInEvent> events;
  const auto giveUp = Clock::now() + std::chrono::seconds(5);
  while (events.size() < count && Clock::now() < giveUp) {
    MidiInEvent event;
    while (queue.Pop(event)) events.push_back(event);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return events;
}

constexpr int kPeriodFrames = 256;
constexpr int64_t kPeriodNs = int64_t(kPeriodFrames) * 1'000'000'000 / 48000;

class JackMidiSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    std::string error;
    ASSERT_TRUE(server.Start("nwin" + std::to_string(getpid()), kPeriodFrames, error)) << error;
    testsupport::JackReceiver probe;  // only to know the server is up
    ASSERT_TRUE(probe.OpenWithin("probe", 10)) << "jackd did not come up";
  }
  testsupport::JackTestServer server;
  MidiInQueue queue;
  const int64_t machineStartNs = MonotonicNs();
};

// A keyboard client connects to notewright:midi_in and plays: the note-ons arrive in order,
// whole, at sane times; a clock byte and a system exclusive message stop at the source.
TEST_F(JackMidiSourceTest, NotesSentToTheInputPortArriveWithTheirTimes) {
  std::string problem;
  auto input = JackMidiSource::Open("", machineStartNs, queue, problem);
  ASSERT_TRUE(input) << problem;
  EXPECT_EQ(problem, "");
  EXPECT_EQ(input->PortName(), "notewright:midi_in");
  auto keyboard = JackMidiSink::Open("notewright:midi_in", 0, problem);
  ASSERT_TRUE(keyboard) << problem;
  ASSERT_EQ(keyboard->ConnectedTo(), "notewright:midi_in");

  std::vector<int64_t> sentAt;
  for (uint8_t key = 60; key < 68; ++key) {
    sentAt.push_back(MonotonicNs() - machineStartNs);
    keyboard->Send(Message({0xF8}));
    keyboard->Send(Message({0xF0, 0x7E, 0x7F, 0xF7}));
    keyboard->Send(Message({uint8_t(0x90 + key % 3), key, uint8_t(key + 1)}));
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  std::vector<MidiInEvent> events = Collect(queue, 8);
  const int64_t doneAt = MonotonicNs() - machineStartNs;
  ASSERT_EQ(events.size(), 8u);
  for (size_t i = 0; i < events.size(); ++i) {
    uint8_t key = uint8_t(60 + i);
    EXPECT_EQ(events[i].length, 3) << i;
    EXPECT_EQ(events[i].bytes,
              (std::array<uint8_t, 3>{uint8_t(0x90 + key % 3), key, uint8_t(key + 1)}))
        << i;
    // Its cycle may have begun just before the message was queued, never earlier.
    EXPECT_GE(events[i].timeNs, sentAt[i] - 2 * kPeriodNs) << i;
    EXPECT_LE(events[i].timeNs, i + 1 < sentAt.size() ? sentAt[i + 1] + kPeriodNs : doneAt) << i;
  }
  EXPECT_FALSE(queue.Pending());
  keyboard->Silence();
}

// NOTEWRIGHT_MIDI_IN's name is matched as the output's is: exactly, else a part of it.
TEST_F(JackMidiSourceTest, TheSourcePortIsFoundByItsNameOrAPartOfIt) {
  std::string problem;
  auto keyboard = JackMidiSink::Open("", 0, problem);  // takes the client name "notewright"
  ASSERT_TRUE(keyboard) << problem;
  for (const char* wanted : {"notewright:midi_out", "midi_ou"}) {
    problem.clear();
    auto input = JackMidiSource::Open(wanted, machineStartNs, queue, problem);
    ASSERT_TRUE(input) << problem;
    EXPECT_EQ(problem, "") << wanted;
    EXPECT_EQ(input->ConnectedTo(), "notewright:midi_out") << wanted;
    keyboard->Send(Message({0x80, 0x3C, 0x40}));
    std::vector<MidiInEvent> events = Collect(queue, 1);
    ASSERT_EQ(events.size(), 1u) << wanted;
    EXPECT_EQ(events[0].bytes[1], 0x3C);
  }
  problem.clear();
  auto lonely = JackMidiSource::Open("no such keyboard", machineStartNs, queue, problem);
  ASSERT_TRUE(lonely);
  EXPECT_NE(problem.find("no MIDI output port matching \"no such keyboard\""), std::string::npos)
      << problem;
  EXPECT_EQ(lonely->ConnectedTo(), "");
  keyboard->Silence();
}

// Clock and transport go to the follower's queue, stamped by their own frames (a clock every
// 480 frames is 10 ms apart in machine time, however the cycles fall), the song position with
// its bytes; with the queue closed they stop at the source, as before.
TEST_F(JackMidiSourceTest, ClockAndTransportGoToTheFollowerByTheirFrames) {
  for (bool open : {true, false}) {
    SCOPED_TRACE(open);
    queue.realtime.SetOpen(open);
    testsupport::JackSender master;
    ASSERT_TRUE(master.Open("nwmaster"));
    std::string problem;
    auto input = JackMidiSource::Open("nwmaster", machineStartNs, queue, problem);
    ASSERT_TRUE(input) << problem;
    ASSERT_EQ(problem, "");
    // A note first, until one comes through: the connection is then in the server's graph
    // (which under a sanitizer's slowness can take a while).
    testsupport::JackSender::Message probe;
    probe.length = 3;
    probe.bytes = {0x90, 0x3C, 0x40};
    MidiInEvent note;
    for (auto giveUp = Clock::now() + std::chrono::seconds(5);
         !queue.Pop(note) && Clock::now() < giveUp;) {
      if (master.Sent() == master.Scheduled()) {
        probe.frame = master.FrameNow() + 480;
        master.Schedule({probe});
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(note.bytes[0], 0x90) << "nothing came through the connection";
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    while (queue.Pop(note)) {
    }
    queue.realtime.Clear();
    std::vector<testsupport::JackSender::Message> messages;
    const int64_t origin = master.FrameNow() + 4800;
    for (int k = 0; k < 6; ++k) {
      testsupport::JackSender::Message clock;
      clock.frame = origin + 480 * k;
      clock.bytes[0] = 0xF8;
      messages.push_back(clock);
    }
    testsupport::JackSender::Message position;
    position.frame = origin + 480 * 6;
    position.length = 3;
    position.bytes = {0xF2, 0x05, 0x01};
    messages.push_back(position);
    master.Schedule(messages);
    const auto giveUp = Clock::now() + std::chrono::seconds(5);
    while (master.Sent() < master.Scheduled() && Clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::vector<MidiRealtimeEvent> heard;
    MidiRealtimeEvent event;
    while (queue.realtime.Pop(event)) heard.push_back(event);
    EXPECT_FALSE(queue.Pending());  // none of it is a channel message
    if (!open) {
      EXPECT_TRUE(heard.empty());
      continue;
    }
    ASSERT_EQ(heard.size(), 7u);
    for (int k = 1; k < 6; ++k) {
      EXPECT_EQ(heard[size_t(k)].status, 0xF8);
      EXPECT_NEAR(double(heard[size_t(k)].timeNs - heard[size_t(k - 1)].timeNs), 10e6, 0.05e6) << k;
    }
    EXPECT_EQ(heard[6].status, 0xF2);
    EXPECT_EQ(heard[6].data, (std::array<uint8_t, 2>{0x05, 0x01}));
  }
}

}  // namespace
}  // namespace pc
