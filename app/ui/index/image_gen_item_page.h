#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "app/entity/image_list_item.h"
#include "app/ui/index/image_gen_item_bloc.h"
#include "app/ui/index/index_state.h"

class CustomImageView;
class IndexBloc;

namespace widgets {
class TextView;
}

class ImageGenItemView;

// One result tile of the index screen: owns its own bloc, gives it its first event and shows the
// tile's view. The grid keeps a tile per record pid, so a tile keeps its bloc and its loaded
// picture while the list is reordered or grows; each build hands it the screen's latest state.
class ImageGenItemPage : public QWidget {
  Q_OBJECT
 public:
  ImageGenItemPage(std::shared_ptr<IndexState> indexState, IndexBloc* indexBloc, ImageListItem item,
                   QWidget* parent = nullptr, SaveTargetPicker picker = &ImageGenItemBloc::systemSavePicker);
  ~ImageGenItemPage() override;

  // The screen's newest state and record, for the next build of the tile.
  void setValues(std::shared_ptr<IndexState> indexState, const ImageListItem& item);
  const std::shared_ptr<IndexState>& indexState() const { return indexState_; }
  // The record as the result list holds it now (its hover flag included); the last one handed over
  // once the list no longer has it.
  ImageListItem item() const;
  const QString& pid() const { return item_.pid; }
  // Marks the record hovered or not, in the result list too.
  void setHovered(bool hovered);

  ImageGenItemBloc& bloc() { return *bloc_; }
  ImageGenItemView* view() const { return view_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::shared_ptr<IndexState> indexState_;
  // Handed to the tile by the screen, as its design has it; the tile itself does not use it.
  QPointer<IndexBloc> indexBloc_;
  ImageListItem item_;
  std::unique_ptr<ImageGenItemBloc> bloc_;
  ImageGenItemView* view_;
};

// The tile's square: the picture over a dark rounded background and, while the record is hovered,
// a dim overlay with the insert, save and delete actions.
class ImageGenItemView : public QWidget {
  Q_OBJECT
 public:
  ImageGenItemView(ImageGenItemPage* page, ImageGenItemBloc& bloc, QWidget* parent = nullptr);

  void refresh();

  CustomImageView* image() const { return image_; }
  QWidget* overlay() const { return overlay_; }
  QWidget* insertButton() const { return insertButton_; }
  QWidget* saveButton() const { return saveButton_; }
  QWidget* deleteButton() const { return deleteButton_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void build();
  void layoutChildren();
  void confirmDelete();

  ImageGenItemPage* page_;
  ImageGenItemBloc& bloc_;
  CustomImageView* image_;
  QWidget* overlay_;
  QWidget* insertButton_;
  widgets::TextView* insertText_;
  QWidget* saveButton_;
  QWidget* deleteButton_;
};
