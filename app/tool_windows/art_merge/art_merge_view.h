#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "app/tool_windows/art_merge/art_merge_bloc.h"
#include "app/tool_windows/frame/tool_window_page.h"
#include "app/tool_windows/frame/tool_window_view.h"

class QStackedLayout;

namespace art_merge {

// A region that reports the pointer coming in and going out. Where both are reported they stay paired,
// and a press inside counts as the pointer having come in when no entry was reported (touch and pen
// input bring none).
class HoverRegion : public QWidget {
  Q_OBJECT
 public:
  explicit HoverRegion(QWidget* parent = nullptr);
  std::function<void()> onEnter;
  std::function<void()> onLeave;
  // Fill and frame drawn over what lies below; none by default.
  void setVeil(QRgb fill, bool framed);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isPaired() const { return onEnter && onLeave; }
  bool inside_ = false;
  QRgb veil_ = 0;
  bool framed_ = false;
};

// A picture file fitted whole in its box, centred; when asked, never enlarged past its own size as this
// window's screen scale shows it. Its place comes from the file's header; the picture itself is decoded
// off the UI thread at the size it is shown, and drawn when it arrives.
class FilePicture : public QWidget {
  Q_OBJECT
 public:
  FilePicture(const QString& path, bool keepOwnSize, QWidget* parent = nullptr);
  QString path() const { return path_; }
  bool isLoaded() const { return !image_.isNull(); }
  // The picture as decoded for its place, in device pixels.
  QSize decodedSize() const { return image_.size(); }
  // The rectangle the picture takes in this widget.
  QRectF pictureRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void requestPicture();
  QCoro::Task<void> decodeFor(QSize devicePixels);

  QString path_;
  // The picture's own size in its pixels, from the file's header.
  QSize ownSize_;
  QImage image_;
  QSize requestedPixels_;
  bool keepOwnSize_;
};

// Lays its children over each other, each centred at its own size or filling the box, and clips
// what does not fit. Unlike a layout it keeps a child larger than the box centred, and what it holds
// never makes the box (or the window) larger.
class CentredStack : public QWidget {
  Q_OBJECT
 public:
  explicit CentredStack(QWidget* parent = nullptr);
  void add(QWidget* child, bool fill = false);
  // A child centred at `size`, shrunk keeping its proportions where the box is smaller.
  void addShrinking(QWidget* child, QSizeF size);

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  struct Entry {
    QPointer<QWidget> child;
    bool fill;
    std::optional<QSizeF> shrinking;
  };
  void addEntry(Entry entry);
  std::vector<Entry> entries_;
};

// The style-fusion window: the source and the style on the left, the result pane on the right, the
// style panel along the bottom. It only draws the bloc's state and turns pointer moves and taps into
// the bloc's events.
class ArtMergeView : public tool_frame::ToolWindowViewOf<ArtMergeBloc> {
  Q_OBJECT
 public:
  ArtMergeView(std::shared_ptr<multi_window::WindowController> controller, ArtMergeBloc* bloc);

  // The item the download icon saves: the record on show, else the window's result.
  std::optional<ImageListItem> downloadTarget() const;
  // Whether the result pane shows the chosen fusion record instead of the window's own generation.
  bool isRecordShown() const;
  bool areResultToolsShown() const;
  // The side of a record's square picture box (logical pixels) for its "pos_ui_size" (picture pixels).
  static double recordBoxSide(const PSConfig& config);

 protected:
  void render() override;

 private:
  const ArtMergeState& artState() const;
  QWidget* buildLeftPane();
  QWidget* buildRightPane();
  QWidget* buildPanel();
  void renderSource();
  void renderStyle();
  void renderResult();
  QWidget* resultPicture(const QString& path, QSizeF layerSize, const Params& params, bool ownSize, double side);
  QWidget* placeholder();

  QWidget* leftPane_ = nullptr;
  QWidget* sourceHolder_ = nullptr;
  HoverRegion* styleArea_ = nullptr;
  QPointer<QWidget> stylePicture_;
  HoverRegion* chooseLayer_ = nullptr;
  CentredStack* resultHolder_ = nullptr;
  QPointer<QWidget> resultContent_;
  QPointer<HoverRegion> resultLayer_;
  QPointer<QWidget> insertTap_;
  QWidget* tools_ = nullptr;
  QWidget* compareLight_ = nullptr;
  QWidget* compareGrey_ = nullptr;
  QString sourceKey_;
  QString styleKey_;
  QString resultKey_;
};

using ArtMergePage = tool_frame::ToolWindowPage<ArtMergeBloc, ArtMergeView, ArtMergeInitEvent>;

}  // namespace art_merge
