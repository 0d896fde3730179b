#pragma once

#include <optional>

#include <QString>

#include "app/photoshop/photoshop_config.h"
#include "foundation/bramble/i_event.h"

namespace ps_setting {

class PhotoShopSettingEvent : public bramble::IEvent {};

class PhotoShopSettingInitEvent : public PhotoShopSettingEvent {};

class PhotoShopSettingRefreshEvent : public PhotoShopSettingEvent {};

// Opens the configuration dialog: for a new installation (no item) or for a tile's installation,
// whose list position becomes the state's editIndex.
class AddOrModifyPSEvent : public PhotoShopSettingEvent {
 public:
  AddOrModifyPSEvent(bool isDefault, std::optional<photoshop::PhotoshopItem> item, int index = -1)
      : isDefault(isDefault), item(std::move(item)), index(index) {}
  bool isDefault;
  std::optional<photoshop::PhotoshopItem> item;
  int index;
};

// Saves an installation not yet stored.
class SaveAddConfigEvent : public PhotoShopSettingEvent {
 public:
  SaveAddConfigEvent(bool isDefault, photoshop::PhotoshopItem item, QString notes)
      : isDefault(isDefault), item(std::move(item)), notes(std::move(notes)) {}
  bool isDefault;
  photoshop::PhotoshopItem item;
  QString notes;
};

// Saves the edited copy `item` of the stored installation `original`.
class SaveModifyConfigEvent : public PhotoShopSettingEvent {
 public:
  SaveModifyConfigEvent(bool isDefault, photoshop::PhotoshopItem item, photoshop::PhotoshopItem original)
      : isDefault(isDefault), item(std::move(item)), original(std::move(original)) {}
  bool isDefault;
  photoshop::PhotoshopItem item;
  photoshop::PhotoshopItem original;
};

class ChangeCurrentEvent : public PhotoShopSettingEvent {
 public:
  ChangeCurrentEvent(QString name, int index) : name(std::move(name)), index(index) {}
  QString name;
  int index;
};

// Asks to delete a stored installation.
class DeleteEvent : public PhotoShopSettingEvent {
 public:
  DeleteEvent(int index, photoshop::PhotoshopItem item) : index(index), item(std::move(item)) {}
  int index;
  photoshop::PhotoshopItem item;
};

}  // namespace ps_setting
