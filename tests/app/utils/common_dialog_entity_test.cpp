#include <gtest/gtest.h>

#include "app/l10n/i18n.h"
#include "app/utils/common_dialog_entity.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "tests/app/utils/qt_printers.h"

TEST(CommonDialogEntityTest, ButtonsChainAndShow) {
  base::WindowScope scope;
  QStringList clicked;
  CommonDialogEntity entity = CommonDialogEntity::build();
  entity.showLeft = false;
  entity.setLeftButton("取消", [&] { clicked << "left"; }).setRightButton("确定", [&] { clicked << "right"; });
  EXPECT_TRUE(entity.showLeft);
  EXPECT_TRUE(entity.showRight);
  EXPECT_EQ(entity.leftText, "取消");
  EXPECT_EQ(entity.rightText, "确定");
  EXPECT_FALSE(entity.desc.has_value());
  entity.leftClick();
  entity.rightClick();
  EXPECT_EQ(clicked, (QStringList{"left", "right"}));
}

TEST(CommonDialogEntityTest, TitleSetBeforeTheFirstReadWins) {
  base::WindowScope scope;
  CommonDialogEntity entity = CommonDialogEntity::build();
  entity.setTitle("删除");
  EXPECT_EQ(entity.title(), "删除");
}

TEST(CommonDialogEntityTest, TitleIsTheTipTextReadWhenFirstAskedFor) {
  base::WindowScope scope;
  CommonDialogEntity entity = CommonDialogEntity::build();
  // Built before the tables load, read after: the loaded text shows.
  base::runToCompletion(I18N::LoadLangCfg());
  EXPECT_EQ(entity.title(), "Tip");
}
