// Folders of the running test's own: ctest runs tests side by side.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

inline std::filesystem::path own_test_dir(const std::string& area) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string owner = std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : owner)
    if (c == '/') c = '_';
  return std::filesystem::path(TEST_OUT_DIR) / area / owner;
}
