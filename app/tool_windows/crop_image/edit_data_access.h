#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QSizeF>
#include <QWidget>

#include "app/entity/ps/ps_config.h"
#include "app/tool_windows/crop_image/crop_inputs.h"

namespace crop_image {

class EditData;

// The window's side of the editor's geometry model: the few reads and writes the bloc and the view
// make, in one place.
std::shared_ptr<EditData> makeEditData();
void setEditConfig(EditData& data, const PSConfig& config);
// None until the editor has been laid out (or after a resize dropped the frame).
std::optional<CropGeometry> geometryOf(const EditData& data);
bool hasFrame(const EditData& data);
// The first layout for an editor area of that size; nothing while a frame exists.
void layoutEditor(EditData& data, QSizeF area);
// Drops the frame so that the next layout places frame and image anew.
void dropFrame(EditData& data);
// A rectangle of the first-use guide in the editor area: 0 the highlight, 1-4 the bands around it.
QRectF guideRect(const EditData& data, int type, int step);
// How far past the frame's edge the editor catches a press on a frame handle.
double guideHandleReach(const EditData& data);

// The interactive editor over `data`; it calls `refresh` after each change it makes and keeps
// `overlay` on top of everything.
QWidget* makeEditorWidget(const std::shared_ptr<EditData>& data, std::function<void()> refresh, QWidget* overlay,
                          const QString& imagePath, QWidget* parent);

}  // namespace crop_image
