#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/photoshop/photoshop_config.h"
#include "app/tool_windows/ps_setting/photo_shop_setting_state.h"
#include "app/widgets/state_views/header_and_footer_staggered_list_view.h"

namespace ps_setting {

class PhotoShopSettingBloc;

// The installations as two columns of tiles. Every load reads the window manager's list as it is
// now; a window without any list shows the empty view.
class PhotoShopSuperList
    : public widgets::HeaderAndFooterStaggeredListView<PhotoShopSuperList, photoshop::PhotoshopSettingConfig,
                                                       photoshop::PhotoshopItem> {
  Q_OBJECT
 public:
  explicit PhotoShopSuperList(PhotoShopSettingBloc* bloc, QWidget* parent = nullptr);

  int crossAxisCount() const override { return 2; }
  widgets::ListViewScene listViewScene() const override { return widgets::ListViewScene::PHOTOSHOP_LIST; }

 protected:
  void viewInit() override;
  QCoro::Task<photoshop::PhotoshopSettingConfig> getItemData(int page) override;
  std::vector<photoshop::PhotoshopItem> dataSource(const photoshop::PhotoshopSettingConfig& config) override;
  QWidget* childItemBuilder(QWidget* context, int index) override;

 private:
  QPointer<PhotoShopSettingBloc> bloc_;
};

// One installation: name and path on the left, the edit icon on the right, and for the current
// installation a gradient frame and a badge. A tap makes it current; the edit icon opens the form.
class PhotoShopItemView : public QWidget {
  Q_OBJECT
 public:
  PhotoShopItemView(photoshop::PhotoshopItem item, int index, PhotoShopSettingBloc* bloc, bool isCurrent,
                    QWidget* parent = nullptr);

  const photoshop::PhotoshopItem& item() const { return item_; }
  bool isCurrent() const { return isCurrent_; }
  QWidget* tileTap() const { return tileTap_; }
  QWidget* editIcon() const { return editIcon_; }

  // The path with a zero-width space between every two characters, so the cut can fall anywhere.
  static QString breakable(const QString& path);

 private:
  photoshop::PhotoshopItem item_;
  bool isCurrent_;
  QWidget* tileTap_ = nullptr;
  QWidget* editIcon_ = nullptr;
};

}  // namespace ps_setting
