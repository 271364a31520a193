// Every kind has its own behaviour: the only kind answering with the do-nothing handler is the
// killed object.
#include <gtest/gtest.h>

#include "world/rman.h"

namespace rysa {
namespace {

constexpr int KILLME = 3;

TEST(KindHandlers, OnlyTheKilledObjectAnswersWithTheEmptyHandler) {
  initobjinfo();
  for (int k = 0; k < NUM_KINDS; ++k) {
    SCOPED_TRACE(kindname[k]);
    ASSERT_NE(kindmsg[k], nullptr);
    EXPECT_EQ(kindmsg[k] == msg_null, k == KILLME);
  }
}

}  // namespace
}  // namespace rysa
