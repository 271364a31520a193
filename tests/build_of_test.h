// What differs between the test programs built from the same test sources (the two builds'
// game tests, each volume's program tests): each program's own build_of_test.cpp says it. The
// shared sources reach it through TEST_OUT_DIR, VOLUME2_PROGRAM and VOLUMEn_OF_BUILD.
#pragma once

namespace rysa::test {

// The folder this program's tests write into.
const char* build_out_dir();
// The program of volume 1, 2 or 3 in this program's sound build ("" where the tests run none).
const char* build_volume_program(int volume);

}  // namespace rysa::test
