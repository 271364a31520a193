#include <gtest/gtest.h>

#include "game/shm.h"
#include "tests/game/shm_fixture.h"

namespace rysa::test {
namespace {

TEST_F(ShmTest, MissingFileEndsTheProgramAtInitWith115) {
  begin(kModeVga);
  EXPECT_EQ(run([] { shm_init("nosuch.sha"); }), 1);
  const std::string row = screen_row(5);
  EXPECT_EQ(row.rfind(" Yikes!  An error has occured.  Please report this code:  115-", 0), 0u) << row;
  EXPECT_EQ(shafile, -1);
}

TEST_F(ShmTest, EmptyFileHasNoHeader) {
  put_file({});
  begin(kModeEga);
  expect_fatal([] { shm_init(kFile); }, 102);
}

TEST_F(ShmTest, FileStaysOpenFromInitToExit) {
  put_tables({table_of(1, 8, 0, {shape_of(2, 2, {1, 2, 3, 4})}), table_of(2, 8, 0, {shape_of(1, 1, {7})})});
  begin(kModeVga);
  shm_init(kFile);
  ASSERT_GE(shafile, 0);
  const int handle = shafile;
  remove_file();  // the open file still serves the tables wanted later
  want_only({1});
  want_only({1, 2});
  ASSERT_NE(shm_tbladdr[2], nullptr);
  EXPECT_EQ(shm_tbladdr[2][4], 7);
  shm_exit();
  EXPECT_EQ(shafile, -1);
  for (int t : {1, 2}) EXPECT_EQ(shm_tbladdr[t], nullptr);
  put_file({1, 2, 3}, "other.dat");
  EXPECT_EQ(pc::dos_open("other.dat", pc::kDosRead), handle);  // its handle is free again
}

TEST_F(ShmTest, TablesNoLongerWantedAreFreedBeforeNewOnesLoad) {
  // Each table: 115 raw bytes and 104 + 16 translated bytes in VGA, 144 bytes of budget each.
  put_tables({table_of(3, 8, 0, {shape_of(10, 10, Bytes(100, 3))}),
              table_of(5, 8, 0, {shape_of(10, 10, Bytes(100, 5))})});
  begin(kModeVga);
  shm_init(kFile);
  want_only({5});
  leave_free(4112 + 144);  // the scratch buffer and one more block
  want_only({3});
  ASSERT_NE(shm_tbladdr[3], nullptr);
  EXPECT_EQ(shm_tbladdr[5], nullptr);
  EXPECT_EQ(shm_tbladdr[3][4], 3);
}

}  // namespace
}  // namespace rysa::test
