/*
 * Drives the card through the same child-process hook a running program would trigger, with
 * lambdas in place of the real sample loader and failure report. Building a card puts its own step
 * in front of whatever `beforeChild` held, and destroying it takes that step out again, so the
 * tests call the hook directly and compare counters before and after.
 */
#include "pc/sound/awe32_card.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

TEST(Awe32Card, KnowsItsUtilityByBaseName) {
  const std::pair<const char*, bool> cases[] = {
      {"/home/u/sb16/AWEUTIL.COM", true},
      {"sb16/aweutil.com", true},
      {"C:\\SB16\\AweUtil.Com", true},
      {"AWEUTIL.COM", true},
      {"/home/u/sb16/AWEUTIL.COM.bak", false},
      {"/home/u/sb16/XAWEUTIL.COM", false},
      {"/home/u/AWEUTIL.COM/INTRO.EXE", false},
      {"/bin/sh", false},
      {"", false},
  };
  // The path's last component decides, after either kind of slash and in any letter case, so a
  // directory named AWEUTIL.COM does not match.
  for (const auto& [path, isUtility] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(IsCardUtility(path), isUtility);
  }
}

// Stands in for the synthesizer's SoundFont load and counts what the card asked of it.
struct FakeSamples {
  bool succeed = true;
  int loads = 0;
  int failures = 0;
};

class Awe32CardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before a card is made, so that the card finds a hook to pass calls on to.
    hooks.beforeChild = [this](const std::string& path, const std::string&) {
      earlierHook.push_back(path);
    };
  }
  std::unique_ptr<Awe32Card> MakeCard() {
    return std::make_unique<Awe32Card>(
        hooks,
        [this] {
          ++samples.loads;
          return samples.succeed;
        },
        [this] { ++samples.failures; });
  }

  ExecHooks hooks;
  FakeSamples samples;
  std::vector<std::string> earlierHook;
};

TEST_F(Awe32CardTest, LoadsSamplesWhileTheUtilityRunsAndOnlyThen) {
  auto card = MakeCard();
  hooks.beforeChild("/bin/sh", "");
  EXPECT_EQ(samples.loads, 0);
  hooks.beforeChild("/opt/sb16/AWEUTIL.COM", " /EM:GS /R:0 /C:0");
  EXPECT_EQ(samples.loads, 1);
  EXPECT_TRUE(card->SamplesLoaded());
  // A second run finds the samples in place.
  hooks.beforeChild("/opt/sb16/AWEUTIL.COM", " /EM:GS /R:0 /C:0");
  EXPECT_EQ(samples.loads, 1);
  EXPECT_EQ(card->UtilityRuns(), 2);
  // The hook that was there before still hears about every child.
  EXPECT_EQ(earlierHook.size(), 3u);
  EXPECT_EQ(samples.failures, 0);
}

TEST_F(Awe32CardTest, FailureIsToldOnceAndTheOldHookComesBack) {
  samples.succeed = false;
  auto card = MakeCard();
  hooks.beforeChild("/opt/sb16/aweutil.com", "");
  // The failed load is remembered: this run neither tries again nor reports again.
  hooks.beforeChild("/opt/sb16/aweutil.com", "");
  EXPECT_EQ(samples.loads, 1);
  EXPECT_EQ(samples.failures, 1);
  EXPECT_FALSE(card->SamplesLoaded());
  card.reset();
  // With the card gone this call reaches the earlier hook alone, its third entry, and loads stay
  // at 1.
  hooks.beforeChild("/opt/sb16/AWEUTIL.COM", "");
  EXPECT_EQ(samples.loads, 1);
  EXPECT_EQ(earlierHook.size(), 3u);
}

}  // namespace
}  // namespace pc
