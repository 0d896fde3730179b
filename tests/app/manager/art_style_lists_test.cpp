/*
 * Checks ArtStyleManager's style lists against a fake account service. initPanelList asks only for
 * page 1 of the first category. A successful answer is cached under the category id as a string,
 * and the first style is announced through a SetInitPic event. Later getMixStyleList calls for a
 * cached id are served from the same shared list without a request. Failed answers are neither
 * cached nor announced, while an empty list is cached silently.
 */
#include <gtest/gtest.h>

#include "app/event/global_events.h"
#include "app/global/build_config.h"
#include "app/global/constants.h"
#include "app/manager/art_style_manager.h"
#include "tests/app/net/account_service_fixture.h"

namespace {

using fake_account_service::Behaviour;

class ArtStyleListsTest : public AccountServiceFixture {
 protected:
  void SetUp() override {
    AccountServiceFixture::SetUp();
    // A fixed image base makes the announced URL predictable.
    BuildConfig::mutableForTests().styleImageBase = QStringLiteral("https://pics.example");
    // Records every SetInitPic so tests can count and inspect announcements.
    subscription =
        event_wrapper::registerGlobalEvent<SetInitPic>([this](const SetInitPic& e) { announced.push_back(e); });
  }

  // Builds categories named "c" plus the id, e.g. 42 becomes {"c42", 42}.
  static std::vector<MixType> categories(std::initializer_list<std::int64_t> ids) {
    std::vector<MixType> types;
    for (auto id : ids) types.push_back(MixType{QStringLiteral("c%1").arg(id), id});
    return types;
  }

  void settle() {
    // The predicate never holds, so the loop runs until its limit of 50 and queued events such as
    // the announcement get delivered.
    base::processEventsUntil([] { return false; }, 50);
  }

  ArtStyleManager manager;
  std::vector<SetInitPic> announced;
  event_wrapper::Subscription subscription;
};

TEST_F(ArtStyleListsTest, FirstCategoryIsLoadedCachedAndItsFirstStyleAnnounced) {
  // Only category 42 is requested, sending tid then page as its first two fields.
  const auto styles = run(manager.initPanelList(categories({42, 43})));
  settle();
  ASSERT_EQ(styles->size(), 1u);
  const auto fields = service.lastFields(QString::fromLatin1(ApiPath::mixStyleList));
  ASSERT_GE(fields.size(), 2);
  EXPECT_EQ(fields[0], (QPair<QString, QString>{"tid", "42"}));
  EXPECT_EQ(fields[1], (QPair<QString, QString>{"page", "1"}));
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].url, "https://pics.example/lumetra/mix_style/style_1.png?v=2");
  EXPECT_EQ(announced[0].picItem.id, 101);
  EXPECT_EQ(manager.styleLists.count("42"), 1u);

  // The cache answers the second ask without a request.
  const SharedMixStyle again = run(manager.getMixStyleList(42));
  EXPECT_EQ(again->list.size(), 1u);
  // The cache, the strip's list and every later ask share the one list the service sent.
  EXPECT_EQ(run(manager.getMixStyleList(42)).get(), again.get());
  EXPECT_EQ(manager.styleLists.at("42").get(), again.get());
  EXPECT_EQ(styles.get(), &again->list);
  EXPECT_EQ(service.requestsTo(QString::fromLatin1(ApiPath::mixStyleList)).size(), 1);
}

// Each of the three calls sends its own request because a failed answer leaves nothing in the
// cache.
TEST_F(ArtStyleListsTest, FailedAnswersAreNotCachedAndAnnounceNothing) {
  service.answer(QString::fromLatin1(ApiPath::mixStyleList), Behaviour::wrong);
  EXPECT_TRUE(run(manager.initPanelList(categories({7})))->empty());
  EXPECT_TRUE(run(manager.getMixStyleList(7))->list.empty());
  EXPECT_TRUE(run(manager.getMixStyleList(7))->list.empty());
  settle();
  EXPECT_TRUE(announced.empty());
  EXPECT_TRUE(manager.styleLists.empty());
  EXPECT_EQ(service.requestsTo(QString::fromLatin1(ApiPath::mixStyleList)).size(), 3);
}

// With no categories there is nothing to ask for, so no request is sent.
TEST_F(ArtStyleListsTest, NoCategoriesAskNothing) {
  EXPECT_TRUE(run(manager.initPanelList({}))->empty());
  EXPECT_TRUE(service.requestsTo(QString::fromLatin1(ApiPath::mixStyleList)).isEmpty());
}

// An empty list still counts as a good answer and is cached under "9", but with no first style
// nothing is announced.
TEST_F(ArtStyleListsTest, EmptyCategoryIsCachedWithoutAnnouncement) {
  service.setData(QString::fromLatin1(ApiPath::mixStyleList), Json{{"list", Json::array()}});
  EXPECT_TRUE(run(manager.initPanelList(categories({9})))->empty());
  settle();
  EXPECT_TRUE(announced.empty());
  EXPECT_EQ(manager.styleLists.count("9"), 1u);
}

}  // namespace
