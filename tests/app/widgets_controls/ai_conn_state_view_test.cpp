/*
 * Checks AIConnStateView, which shows one marker and one label for its AIConnState. Connected and
 * disconnected get a 10 x 10 dot in their own colour, and connecting gets 14 x 14 loading dots.
 * The label is in the language chosen through useLang, with a fixed colour and a size of 16. The
 * file also checks the text form of each state and the layout of marker, 5-pixel gap and label,
 * all centred on one line.
 */
#include <gtest/gtest.h>

#include "app/l10n/i18n.h"
#include "app/widgets/conn_state/ai_conn_state_view.h"
#include "app/widgets/ui_services/loading_view.h"
#include "foundation/widget_collections/x_circle.h"
#include "tests/app/widgets_support/widget_test_support.h"

using namespace widgets;

namespace {
class ConnStateTest : public widgets_test::WidgetTest {};
}  // namespace

TEST_F(ConnStateTest, TextFormNamesTheValue) {
  EXPECT_EQ(aiConnStateText(AIConnState::connected), "AIConnState.connected");
  EXPECT_EQ(aiConnStateText(AIConnState::disconnected), "AIConnState.disconnected");
  EXPECT_EQ(aiConnStateText(AIConnState::connecting), "AIConnState.connecting");
}

TEST_F(ConnStateTest, EachStateShowsItsMarkerAndWords) {
  struct Case {
    AIConnState state;
    std::optional<QColor> dot;  // none: the loading dots
    const char* zh;
    const char* en;
  };
  const Case cases[] = {
      {AIConnState::connected, QColor::fromRgba(0xFF00D40A), "已连接", "Connected"},
      {AIConnState::disconnected, QColor::fromRgba(0xFFE03E4E), "未连接", "Disconnected"},
      {AIConnState::connecting, std::nullopt, "连接中", "Connecting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(aiConnStateText(c.state).toStdString());
    for (Lang lang : {Lang::zh_CN, Lang::en_US}) {
      useLang(lang);
      // Every view starts disconnected and is then switched, so setConnState must replace the
      // marker rather than build it only once. The disconnected case also covers switching to the
      // same state.
      AIConnStateView view(AIConnState::disconnected);
      view.setConnState(c.state);
      EXPECT_EQ(view.connState(), c.state);
      // The expected words come from the language set by useLang just above.
      EXPECT_EQ(view.label()->text(), QString::fromUtf8(lang == Lang::zh_CN ? c.zh : c.en));
      EXPECT_EQ(view.label()->style().color, QColor::fromRgba(0x80FFFFFF));
      EXPECT_EQ(view.label()->style().fontSize, 16);
      if (c.dot) {
        auto* dot = qobject_cast<widget_collections::X_Circle*>(view.marker());
        ASSERT_NE(dot, nullptr);
        EXPECT_EQ(dot->color(), *c.dot);
        EXPECT_EQ(dot->size(), QSize(10, 10));
      } else {
        auto* dots = qobject_cast<LoadingView*>(view.marker());
        ASSERT_NE(dots, nullptr);
        EXPECT_EQ(dots->color(), 0xFFEAEAEA);
        EXPECT_EQ(dots->size(), QSize(14, 14));
      }
      // Exactly one marker and one text: switching states does not pile them up.
      EXPECT_EQ(view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
    }
  }
}

TEST_F(ConnStateTest, MarkerThenGapThenText) {
  AIConnStateView view(AIConnState::connected);
  view.adjustSize();
  widgets_test::render(&view);
  // right() is inclusive, so left - right - 1 counts the empty pixels between the two widgets: 5.
  EXPECT_EQ(view.label()->geometry().left() - view.marker()->geometry().right() - 1, 5);
  EXPECT_EQ(view.marker()->geometry().center().y(), view.label()->geometry().center().y());
}
