/*
 * Wraps the editor's EditData model in free functions, so the bloc and the view reach its geometry
 * through a forward-declared type. Each call forwards to one EditData member or field. geometryOf
 * copies the laid-out rectangles into a plain CropGeometry snapshot that later work can hold apart
 * from the live model.
 */
#include "app/tool_windows/crop_image/edit_data_access.h"

#include "app/tool_windows/crop_image/editor/crop_editor_look.h"
#include "app/tool_windows/crop_image/editor/crop_frame_editor.h"
#include "app/tool_windows/crop_image/editor/edit_data.h"

namespace crop_image {

std::shared_ptr<EditData> makeEditData() { return std::make_shared<EditData>(); }

void setEditConfig(EditData& data, const PSConfig& config) { data.psConfig = config; }

bool hasFrame(const EditData& data) { return data.cropRect.has_value(); }

std::optional<CropGeometry> geometryOf(const EditData& data) {
  // A frame, a laid-out image rectangle and an area size must all be present; if any is missing
  // the caller gets no snapshot.
  if (!data.cropRect || !data.imgRect.isSet() || !data.initUISize.isSet()) return std::nullopt;
  CropGeometry geometry;
  geometry.imgRect = data.imgRect.get();
  geometry.oriImgRect = data.oriImgRect.get();
  geometry.cropRect = *data.cropRect;
  geometry.initUISize = data.initUISize.get();
  geometry.margin = data.margin();
  geometry.outSize = data.getOutImgSize();
  return geometry;
}

void layoutEditor(EditData& data, QSizeF area) {
  // Without a configuration there is nothing to size, so the call does nothing.
  if (!data.psConfig.isSet()) return;
  data.initSize(area);
}

void dropFrame(EditData& data) { data.setResetSize(); }

QRectF guideRect(const EditData& data, int type, int step) { return data.getRectOut(type, step); }

double guideHandleReach(const EditData& data) {
  return look::handleHitGrowth * data.designUnit() + data.handleSize.height() / 2;
}

QWidget* makeEditorWidget(const std::shared_ptr<EditData>& data, std::function<void()> refresh, QWidget* overlay,
                          const QString& imagePath, QWidget* parent) {
  return new CropFrameEditor(data, std::move(refresh), overlay, imagePath, parent);
}

}  // namespace crop_image
