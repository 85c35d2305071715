#include "logo/installation.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

TEST(FolderSettings, RefusesWhatNoDosPathHolds) {
  EXPECT_THROW(FolderSettings("C:\\MY WIN", ""), std::invalid_argument);
  EXPECT_THROW(FolderSettings("", "D:\\A\tB"), std::invalid_argument);
  EXPECT_EQ(FolderSettings("d:\\win", "").WindowsDir, "D:\\WIN\\");
}

}  // namespace
}  // namespace kavrin
