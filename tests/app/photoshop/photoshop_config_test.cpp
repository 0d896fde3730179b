#include <gtest/gtest.h>

#include "app/entity/strict_json.h"
#include "app/photoshop/photoshop_config.h"
#include "tests/app/photoshop/photoshop_fixture.h"

using namespace photoshop;

namespace {

TEST(PhotoshopConfigJson, KeysAreWrittenInTheirOrderAndReadBack) {
  PhotoshopSettingConfig config;
  config.photoshops = QList<PhotoshopItem>{{"C:\\PS\\Photoshop.exe", "PS", "C:\\PS", "Photoshop.exe"}};
  config.current_name = "PS";
  config.current_index = 0;
  const std::string text = config.toJson().dump();
  EXPECT_EQ(text,
            R"({"photoshops":[{"path":"C:\\PS\\Photoshop.exe","name":"PS","dir":"C:\\PS","exec":"Photoshop.exe"}],)"
            R"("current_name":"PS","current_index":0})");
  EXPECT_EQ(PhotoshopSettingConfig::fromJson(Json::parse(text)), config);

  // The default has no list at all, and says so with null.
  EXPECT_EQ(PhotoshopSettingConfig().toJson().dump(), R"({"photoshops":null,"current_name":"","current_index":0})");
  for (const char* absent : {R"({"current_name":"x","current_index":2})", R"({"photoshops":null})"}) {
    EXPECT_FALSE(PhotoshopSettingConfig::fromJson(Json::parse(absent)).photoshops.has_value()) << absent;
  }
}

TEST(PhotoshopConfigJson, ShapesThatAreNotAListOfInstallationsAreRefused) {
  for (const char* bad : {R"([])", R"({"photoshops":{}})", R"({"photoshops":"C:\\PS"})", R"({"photoshops":[1]})",
                          R"({"photoshops":[{"path":"a"}, null]})"}) {
    EXPECT_THROW(PhotoshopSettingConfig::fromJson(Json::parse(bad)), RecordReadError) << bad;
  }
}

using PhotoshopFormatTest = PhotoshopTest;

TEST_F(PhotoshopFormatTest, DerivedFieldsPerSystem) {
  const struct {
    OsKind os;
    QString path;
    QString name;
    PhotoshopItem expected;
  } cases[] = {
      {OsKind::windows,
       "C:\\Program Files\\Adobe\\Adobe Photoshop 2024\\Photoshop.exe",
       "",
       {"C:\\Program Files\\Adobe\\Adobe Photoshop 2024\\Photoshop.exe", "Adobe Photoshop 2024",
        "C:\\Program Files\\Adobe\\Adobe Photoshop 2024", "Photoshop.exe"}},
      // A name the user gave is kept.
      {OsKind::windows,
       "D:\\PS\\Photoshop.exe",
       "My PS",
       {"D:\\PS\\Photoshop.exe", "My PS", "D:\\PS", "Photoshop.exe"}},
      // Qt's picker answers with "/" on Windows; the installation is still understood.
      {OsKind::windows,
       "C:/Program Files/Adobe/Adobe Photoshop 2023/Photoshop.exe",
       "",
       {"C:\\Program Files\\Adobe\\Adobe Photoshop 2023\\Photoshop.exe", "Adobe Photoshop 2023",
        "C:\\Program Files\\Adobe\\Adobe Photoshop 2023", "Photoshop.exe"}},
      {OsKind::mac,
       "/Applications/Adobe Photoshop 2024/Adobe Photoshop 2024.app",
       "",
       {"/Applications/Adobe Photoshop 2024/Adobe Photoshop 2024.app", "Adobe Photoshop 2024",
        "/Applications/Adobe Photoshop 2024/Adobe Photoshop 2024", "Adobe Photoshop 2024.app"}},
      {OsKind::mac, "/Applications/PS.app", "Mine", {"/Applications/PS.app", "Mine", "/Applications/PS", "PS.app"}},
      {OsKind::linux, "/opt/ps/ps", "", {"/opt/ps/ps", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    manager().setOs(c.os);
    PhotoshopItem item{c.path, c.name, "", ""};
    const std::optional<PhotoshopItem> answer = manager().formatPSConfig(item);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, c.expected);
    EXPECT_EQ(item, c.expected);  // changed in place as well
  }
  PhotoshopItem empty;
  EXPECT_FALSE(manager().formatPSConfig(empty).has_value());
}

TEST_F(PhotoshopFormatTest, LookupsByNameAndPath) {
  EXPECT_EQ(manager().getPathByName("anything"), QString());  // no list at all
  EXPECT_FALSE(manager().checkPsExist("C:\\A\\Photoshop.exe"));

  manager().config.photoshops = QList<PhotoshopItem>{{"C:\\A\\Photoshop.exe", "A", "C:\\A", "Photoshop.exe"},
                                                     {"C:\\B\\Photoshop.exe", "B", "C:\\B", "Photoshop.exe"}};
  EXPECT_EQ(manager().getPathByName("B"), "C:\\B\\Photoshop.exe");
  EXPECT_FALSE(manager().getPathByName("Z").has_value());
  EXPECT_TRUE(manager().checkPsExist("C:\\A\\Photoshop.exe"));
  EXPECT_TRUE(manager().checkPsExist("C:/A/Photoshop.exe"));  // as the picker writes it
  EXPECT_FALSE(manager().checkPsExist("C:\\C\\Photoshop.exe"));
}

}  // namespace
