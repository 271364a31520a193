// Every kind has its own behaviour: the only kind answering with the do-nothing handler is the
// killed object, and the stand-in file of draw-only handlers holds none but the board devices
// and pick-ups still waiting for theirs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "world/rman.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

constexpr int KILLME = 3;

TEST(KindHandlers, OnlyTheKilledObjectAnswersWithTheEmptyHandler) {
  initobjinfo();
  for (int k = 0; k < NUM_KINDS; ++k) {
    SCOPED_TRACE(kindname[k]);
    ASSERT_NE(kindmsg[k], nullptr);
    EXPECT_EQ(kindmsg[k] == msg_null, k == KILLME);
  }
}

TEST(KindHandlers, NoCreatureIsLeftAsADrawOnlyStandIn) {
  const fs::path stand_ins = fs::path(TEST_SOURCE_DIR) / "world" / "robj.cpp";
  if (!fs::exists(stand_ins)) return;  // every stand-in is gone
  std::ifstream in(stand_ins);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  // The tile behaviour, the devices and the pick-ups.
  const std::set<std::string> waiting = {
      "msg_null",   "msg_block",    "msg_apple",  "msg_macrotrig", "msg_checkpt",
      "msg_gorp",   "msg_key",      "msg_pad",    "msg_wiseman",   "msg_door",
      "msg_falldoor", "msg_bridger", "msg_token", "msg_switch",    "msg_gem",
      "msg_stalag", "msg_kova",     "msg_button", "msg_elev",      "msg_flag"};
  const std::regex handler(R"(s16\s+(msg_\w+)\s*\()");
  int defined = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), handler); it != std::sregex_iterator();
       ++it, ++defined)
    EXPECT_TRUE(waiting.count((*it)[1].str())) << (*it)[1].str() << " is still a stand-in";
  EXPECT_GT(defined, 0);
}

}  // namespace
}  // namespace rysa
