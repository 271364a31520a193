// Folders of the running test's own: ctest runs tests side by side. A script that runs a test
// binary beside ctest's own run of it names another root in RYSA_TEST_OUT_DIR.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::filesystem::path own_test_dir(const std::string& area) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string owner = std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : owner)
    if (c == '/') c = '_';
  const char* root = std::getenv("RYSA_TEST_OUT_DIR");
  return std::filesystem::path(root != nullptr ? root : TEST_OUT_DIR) / area / owner;
}
