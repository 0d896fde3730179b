#include "app/ai_engine/panel/ai_params_entity.h"

#include <QDateTime>

AIParamsEntity::AIParamsEntity() : pid(QString::number(QDateTime::currentMSecsSinceEpoch())) {}

bool AIParamsEntity::usesSelectionSize() const { return operation != AIOperateKey::text_to_pic || followSelection; }

int AIParamsEntity::generateWidth() const { return usesSelectionSize() ? selectionSize[0] : width; }

int AIParamsEntity::generateHeight() const { return usesSelectionSize() ? selectionSize[1] : height; }

bool AIParamsEntity::needRect() const {
  switch (operation) {
    case AIOperateKey::text_to_pic:
      return followSelection;
    case AIOperateKey::expand_pic:
      // Extension works on the whole canvas the crop window hands over.
      return false;
    default:
      return true;
  }
}
