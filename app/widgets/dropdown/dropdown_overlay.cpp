#include "app/widgets/dropdown/dropdown_overlay.h"

#include <cmath>
#include <vector>

#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "app/plateform_adapter/screen_adapter2.h"
#include "app/widgets/dropdown/animated_section.h"
#include "app/widgets/dropdown/dropdown_arrow.h"
#include "app/widgets/dropdown/dropdown_theme.h"
#include "app/widgets/dropdown/items_list.h"

namespace widgets {

namespace m = dropdown_theme::metrics;

namespace {

// Three box blurs of the alpha channel come close enough to a Gaussian of the same spread.
void dropdownBoxBlurAlpha(QImage& image, int radius) {
  if (radius < 1) return;
  const int w = image.width();
  const int h = image.height();
  std::vector<int> line(std::max(w, h));
  auto pass = [&](bool horizontal) {
    const int outer = horizontal ? h : w;
    const int inner = horizontal ? w : h;
    for (int o = 0; o < outer; ++o) {
      auto alphaAt = [&](int i) -> uchar& {
        const int x = horizontal ? i : o;
        const int y = horizontal ? o : i;
        return image.scanLine(y)[x * 4 + 3];
      };
      for (int i = 0; i < inner; ++i) line[i] = alphaAt(i);
      int sum = 0;
      for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < inner) ? line[i] : 0;
      for (int i = 0; i < inner; ++i) {
        alphaAt(i) = uchar(sum / (2 * radius + 1));
        const int leaving = i - radius;
        const int entering = i + radius + 1;
        if (leaving >= 0) sum -= line[leaving];
        if (entering < inner) sum += line[entering];
      }
    }
  };
  for (int round = 0; round < 3; ++round) {
    pass(true);
    pass(false);
  }
}

// The box's shadow, as far beyond the box on every side as the blur reaches.
QImage dropdownShadowImage(QSize box, double blur) {
  // A blur radius counts as about 1.7 standard deviations; three box passes of radius r give r(r + 1).
  const double sigma = blur * 0.57735 + 0.5;
  const int boxRadius = blur > 0 ? qMax(1, qRound(std::sqrt(sigma * sigma + 0.25) - 0.5)) : 0;
  const int spread = 3 * boxRadius;
  QImage alpha(box + QSize(2 * spread, 2 * spread), QImage::Format_ARGB32);
  alpha.fill(Qt::transparent);
  {
    QPainter painter(&alpha);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(spread, spread), QSizeF(box)), m::panelCornerRadius, m::panelCornerRadius);
    painter.fillPath(path, Qt::black);
  }
  dropdownBoxBlurAlpha(alpha, boxRadius);
  const QColor shadow = QColor::fromRgba(dropdown_theme::colors::panelShadow);
  QImage tinted(alpha.size(), QImage::Format_ARGB32_Premultiplied);
  tinted.fill(Qt::transparent);
  for (int y = 0; y < alpha.height(); ++y) {
    const uchar* from = alpha.constScanLine(y);
    auto* to = reinterpret_cast<QRgb*>(tinted.scanLine(y));
    for (int x = 0; x < alpha.width(); ++x) {
      const int a = from[x * 4 + 3] * shadow.alpha() / 255;
      to[x] = qPremultiply(qRgba(shadow.red(), shadow.green(), shadow.blue(), a));
    }
  }
  return tinted;
}

// The rounded dark box the header and entries sit on.
class DropdownPanelBoxView : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m::panelCornerRadius, m::panelCornerRadius);
    painter.fillPath(path, QColor::fromRgba(dropdown_theme::colors::panelFill));
  }
};

// The panel area: room around the box for its soft shadow. Painted by hand because the area
// already fades through an opacity effect, and Qt cannot nest a shadow effect inside that.
class DropdownPanelAreaView : public QWidget {
 public:
  explicit DropdownPanelAreaView(QWidget* parent = nullptr) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
  }
  void setBox(QWidget* box) { box_ = box; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!box_) return;
    const QRect boxRect = box_->geometry();
    const double blur = sd(m::shadowBlur);
    if (shadow_.isNull() || shadowBoxSize_ != boxRect.size() || shadowBlur_ != blur) {
      shadow_ = dropdownShadowImage(boxRect.size(), blur);
      shadowBoxSize_ = boxRect.size();
      shadowBlur_ = blur;
    }
    const int spread = (shadow_.width() - boxRect.width()) / 2;
    QPainter painter(this);
    painter.drawImage(boxRect.topLeft() + QPoint(-spread, m::shadowOffsetY - spread), shadow_);
  }

 private:
  QPointer<QWidget> box_;
  QImage shadow_;
  QSize shadowBoxSize_;
  double shadowBlur_ = -1;
};

}  // namespace

DropdownPanelHeader::DropdownPanelHeader(QString text, DropdownTextStyle style, bool isArrowUp, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)), isArrowUp_(isArrowUp) {
  // Taps on the header count as taps outside the entries and reach the layer.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DropdownPanelHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The header lies over the field when shown below it, so its text and arrow line up with the field's.
  const QRectF arrowBox(width() - m::arrowEndInset - m::arrowSize, (height() - m::arrowSize) / 2.0, m::arrowSize,
                        m::arrowSize);
  paintDropdownArrow(painter, arrowBox, isArrowUp_, QColor::fromRgba(dropdown_theme::colors::icon));
  painter.setFont(style_.font(font()));
  painter.setPen(style_.colorOrDefault());
  const QRectF textBox(m::fieldPaddingLeft, 0, qMax(0.0, arrowBox.left() - m::headerArrowGap - m::fieldPaddingLeft),
                       height());
  const QString shown = painter.fontMetrics().elidedText(text_, Qt::ElideRight, int(textBox.width()));
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

DropdownOverlay::DropdownOverlay(QStringList items, DropdownTextController* controller, QSize fieldSize, QWidget* link,
                                 std::function<void()> hideOverlay, DropdownLook look, QWidget* host)
    : QWidget(host),
      controller_(controller),
      link_(link),
      fieldSize_(fieldSize),
      hideOverlay_(std::move(hideOverlay)),
      look_(std::move(look)) {
  if (host) setGeometry(host->rect());
  headerText_ = controller_ ? controller_->text() : QString();
  // A long list drops the chosen value; a short one keeps it in place and highlights it instead.
  const bool isChosenLeftOut = items.size() > m::highlightedItemLimit && !headerText_.isEmpty();
  for (const QString& item : items) {
    if (!isChosenLeftOut || item != headerText_) items_.append(item);
  }

  auto* area = new DropdownPanelAreaView;
  panelArea_ = area;
  panelBox_ = new DropdownPanelBoxView(panelArea_);
  area->setBox(panelBox_);
  const int headerHeight = fieldSize_.height();
  int listHeight = 0;
  if (!items_.isEmpty()) {
    listBox_ = new ItemsList(
        items_, isChosenLeftOut, headerText_, look_.listItemStyle, [this](const QString& entry) { pick(entry); },
        panelBox_);
    listHeight = items_.size() >= m::scrollingEntryCount ? qMax(0, m::scrollingPanelHeight - headerHeight)
                                                         : listBox_->contentHeight();
    boxHeight_ = headerHeight + listHeight;
  } else {
    boxHeight_ = headerHeight + m::emptyListGap;
  }
  // Known before the first frame here, so the panel never flashes on the wrong side of the field.
  const int spaceBelow = height() - fieldRect().top();
  isShowingBelow_ = !(listBox_ && listHeight > spaceBelow);

  const bool hasValue = controller_ && !controller_->text().isEmpty();
  header_ = new DropdownPanelHeader(headerText_.isEmpty() ? look_.hint : headerText_,
                                    hasValue ? look_.selectedStyle : look_.hintStyle, isShowingBelow_, panelBox_);
  header_->setGeometry(0, 0, fieldSize_.width(), headerHeight);
  if (listBox_) listBox_->setGeometry(0, headerHeight, fieldSize_.width(), listHeight);

  section_ = new AnimatedSection(
      panelArea_, isShowingBelow_ ? Qt::AlignBottom : Qt::AlignTop,
      [this] {
        const std::function<void()> hide = hideOverlay_;
        if (hide) hide();
      },
      this);
  if (host) host->installEventFilter(this);
  if (link_) link_->installEventFilter(this);
  layoutPanel();
}

QRect DropdownOverlay::fieldRect() const {
  if (!link_ || !parentWidget()) return QRect(QPoint(0, 0), fieldSize_);
  const QPoint topLeft = parentWidget()->mapFromGlobal(link_->mapToGlobal(QPoint(0, 0)));
  return {topLeft, link_->size()};
}

QRect DropdownOverlay::panelBoxRect() const {
  const QRect field = fieldRect();
  const int top = isShowingBelow_ ? field.top() : field.top() + m::aboveBoxBottomOffset - boxHeight_;
  return {field.left(), top, field.width(), boxHeight_};
}

void DropdownOverlay::layoutPanel() {
  if (parentWidget()) setGeometry(parentWidget()->rect());
  const QRect box = panelBoxRect();
  panelBox_->setGeometry(m::panelAreaMargin, 0, box.width(), box.height());
  header_->resize(box.width(), header_->height());
  if (listBox_) listBox_->resize(box.width(), listBox_->height());
  section_->setFullGeometry(box.adjusted(-m::panelAreaMargin, 0, m::panelAreaMargin, m::panelAreaMargin));
}

bool DropdownOverlay::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if ((watched == parentWidget() && type == QEvent::Resize) ||
      (watched == link_ && (type == QEvent::Move || type == QEvent::Resize))) {
    layoutPanel();
  }
  return QWidget::eventFilter(watched, event);
}

void DropdownOverlay::mousePressEvent(QMouseEvent* event) {
  isPressedOutside_ = true;
  event->accept();
}

void DropdownOverlay::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (!isPressedOutside_) return;
  isPressedOutside_ = false;
  closePanel();
}

void DropdownOverlay::pick(const QString& entry) {
  if (!isOpen_) return;
  QPointer<DropdownOverlay> self(this);
  // The field hears the change and reports it; its listener may tear the whole dropdown down.
  if (entry != headerText_ && controller_) controller_->setText(entry);
  if (self) closePanel();
}

void DropdownOverlay::closePanel() {
  if (!isOpen_) return;
  isOpen_ = false;
  section_->setOpen(false);
}

}  // namespace widgets
