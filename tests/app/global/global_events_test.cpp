#include <vector>

#include <gtest/gtest.h>

#include "app/event/global_events.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"

// The style-fusion window's two picks travel on the bus with their records, in send order.
TEST(GlobalEvents, StylePicksCarryTheirRecords) {
  base::WindowScope window(40);
  std::vector<QString> heard;
  ImageListItem received;
  PicItem style;
  auto history =
      event_wrapper::registerGlobalEvent<ChangeHistoryCurrentImgItem>([&](const ChangeHistoryCurrentImgItem& e) {
        heard.push_back(QString::fromLatin1(ChangeHistoryCurrentImgItem::kTypeName.data()));
        received = e.item;
      });
  auto more = event_wrapper::registerGlobalEvent<ChangeMoreStylePic>([&](const ChangeMoreStylePic& e) {
    heard.push_back(QString::fromLatin1(ChangeMoreStylePic::kTypeName.data()));
    style = e.picItem;
  });

  ImageListItem item;
  item.pid = QStringLiteral("pid-7");
  PicItem pic;
  pic.img = QStringLiteral("ink.png");
  pic.id = 7;
  pic.extra_data = Json{{"weight", 0.8}};
  event_wrapper::sendEvent(ChangeMoreStylePic(pic));
  event_wrapper::sendEvent(ChangeHistoryCurrentImgItem(item));
  ASSERT_TRUE(base::processEventsUntil([&] { return heard.size() == 2; }, 5000));

  EXPECT_EQ(heard, (std::vector<QString>{"ChangeMoreStylePic", "ChangeHistoryCurrentImgItem"}));
  EXPECT_EQ(received, item);
  EXPECT_EQ(style.toJson(), pic.toJson());
  history.cancel();
  more.cancel();
}
