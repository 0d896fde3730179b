/*
 * Checks that an EditData with no layout reports a zero output size.
 */
#include "app/multi_window/crop_image/editor/edit_data.h"

#include <gtest/gtest.h>

namespace crop_image {
namespace {

TEST(EditDataTest, OutputSizeIsEmptyBeforeLayout) {
  EditData data(1.0, {});
  EXPECT_EQ(data.getOutImgSize(), QSizeF(0, 0));
}

}  // namespace
}  // namespace crop_image
