#include <gtest/gtest.h>

#include "game/shm.h"
#include "tests/game/shm_fixture.h"

namespace rysa::test {
namespace {

TEST_F(ShmTest, InitOpensNothingAndAMissingFileIsError9AtDo) {
  begin(kModeVga);
  EXPECT_EQ(run([] { shm_init("nosuch.sha"); }), 0);
  EXPECT_EQ(shafile, -1);
  EXPECT_EQ(run([] { shm_do(); }), 1);
  const std::string row = screen_row(5);
  EXPECT_EQ(row.rfind(" Yikes, this game is goofed!  Please report this code:  <9>", 0), 0u) << row;
}

TEST_F(ShmTest, EveryDoOpensTheFileAnew) {
  begin(kModeVga);
  shm_init(kFile);
  put_tables({table_of(1, 8, 0, {shape_of(1, 1, {11})})});  // written after shm_init
  want_only({1});
  ASSERT_NE(shm_tbladdr[1], nullptr);
  EXPECT_EQ(shm_tbladdr[1][4], 11);

  put_tables({table_of(1, 8, 0, {shape_of(1, 1, {11})}), table_of(2, 8, 0, {shape_of(1, 1, {22})})});
  want_only({1, 2});
  ASSERT_NE(shm_tbladdr[2], nullptr);
  EXPECT_EQ(shm_tbladdr[2][4], 22);

  // The file is closed after each call: more calls than DOS has handles.
  for (int i = 0; i < 25; ++i) shm_do();
  EXPECT_EQ(shafile, -1);

  // Even with no change of wanted tables the file is read again.
  remove_file();
  expect_fatal([] { shm_do(); }, 9);
}

TEST_F(ShmTest, FileIsClosedWhenATableIsRefused) {
  Bytes file = file_of({table_of(4, 8, 0, {shape_of(2, 2, {1, 2, 3, 4})})});
  file[get32(file, 4 * 4) + 9] = 0;  // bits 0
  put_file(file);
  put_file({1}, "other.dat");
  begin(kModeVga);
  const int first_free = pc::dos_open("other.dat", pc::kDosRead);
  ASSERT_GE(first_free, 0);
  pc::dos_close(first_free);
  expect_fatal([] { shm_init(kFile); want_only({4}); }, 9);
  EXPECT_EQ(pc::dos_open("other.dat", pc::kDosRead), first_free);
}

}  // namespace
}  // namespace rysa::test
