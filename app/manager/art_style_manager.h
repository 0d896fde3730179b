#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/entity/image_list_item.h"
#include "app/entity/mix_style.h"
#include "app/manager/image_history.h"
#include "app/manager/shared_json_store.h"

// The ControlNet model families of style fusion, in declaration order.
enum class ArtFusionModel { Canny, SoftEdge, Depth };

// The module word the style-fusion window sends as "module".
QString artFusionModuleName(ArtFusionModel model);

// A category's styles as the service answered them, held once and shared read-only by the cache,
// the strip and the sheet's grid: a category may hold tens of thousands.
using SharedMixStyle = std::shared_ptr<const MixStyle>;
using StyleList = std::shared_ptr<const std::vector<PicItem>>;

// The style-fusion window's choices and its history of results ("mix_history.json").
class ArtStyleManager : public SharedJsonStore {
 public:
  static constexpr int kMaxHistory = 50;

  ArtStyleManager();

  // The window's store; nothing is read at its first use.
  static ArtStyleManager& instance();

  // Styles per category id (decimal text), as the service answered them.
  std::map<QString, SharedMixStyle> styleLists;
  // The login reply's style categories.
  std::vector<MixType> styleTypes;
  GenerateHistory history;
  // Records this window made but could not write to the file, newest first: the list shows them
  // until the window closes, so a result does not vanish from under the designer.
  QList<ImageListItem> unsavedHistory;
  std::optional<ImageListItem> currentHistoryItem;
  int styleCount = 0;
  int currentTab = 0;
  QString currentPid;
  ArtFusionModel model = ArtFusionModel::Canny;
  double weight = 1.0;
  int threshold = 200;

  void setMixTypeList(std::vector<MixType> types) { styleTypes = std::move(types); }

  // Loads the styles of the first category and announces its first style; empty when the
  // categories are empty or the service gives no list.
  QCoro::Task<StyleList> initPanelList(std::vector<MixType> types);
  // The cached styles of a category, else asked for; a failed answer is not cached. Never null.
  QCoro::Task<SharedMixStyle> getMixStyleList(std::int64_t id);
  // Where a style's picture is served: under the style-image base, the name percent-encoded. A
  // full http(s) address stands as it is when it lies on the style-image host. "" for an address on
  // any other host and for a name that could point outside the style folder ("\\", ":" or "..").
  static QString stylePictureUrl(const PicItem& item);
  static QString stylePictureUrl(const QString& img, const std::optional<std::int64_t>& resVersion);

  // Looks at the file again (another window may have written it). When it reads, it becomes the
  // history and its list is answered; a missing or unreadable file answers an empty list and leaves
  // the history as it was. The unsaved records come first in either answer. A file of the size and
  // modification time it had at its last parse is not parsed again.
  QList<ImageListItem> getHistoryList();

  // Drops the oldest entry when 50 or more are held, then puts the item first.
  QCoro::Task<bool> insertHistory(ImageListItem item);
  // Removes the first entry with the item's pid; nothing happens when this window has none.
  QCoro::Task<bool> deleteHistoryItem(ImageListItem item);

  Json toJson() const override { return history.toJson(); }
  void init() override { history = GenerateHistory(); }
  void parseJson(const Json& json) override { history = GenerateHistory::fromJson(json); }

 private:
  // The file's content as last parsed, known by its size and modification time: the panel reads the
  // history on every draw, hovers included, and parsing fifty records each time kept the window busy.
  struct ParsedHistory {
    QString path;
    qint64 size = -1;
    qint64 modifiedMs = -1;
    GenerateHistory history;
  };
  std::optional<ParsedHistory> parsed_;
};
