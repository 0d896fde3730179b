/*
 * Gallery sections for buttons, fonts, the connection-state view and the dropdown button. Each one
 * builds its widgets, stacks them in a scaled column or box and hands them to gallery.shot. States
 * that need live input, such as a pressed button or an open menu, first show a sized holder as a
 * real window. They then send the input, take shotWindow captures, and delete the holder.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/widgets/buttons/button_widgets.h"
#include "app/widgets/conn_state/ai_conn_state_view.h"
#include "app/widgets/dropdown_btn/dropdown_btn.h"
#include "app/widgets/fonts/font_style.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_controls {

using namespace widgets;
using l10n::LangKey;

namespace {

// The ground around and between the views follows the scale, as the views do.
QWidget* column(const ui_gallery::Gallery& gallery, const QList<QWidget*>& children, int spacing = 12) {
  // Margin 16 and the spacing both grow with the screen scale; at scale 1.5 the margin is 24 and
  // the default spacing goes from 12 to 18. Children stay left-aligned at their own widths.
  auto* box = new QWidget();
  auto* layout = new QVBoxLayout(box);
  const int margin = qRound(16 * gallery.screenScale());
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(qRound(spacing * gallery.screenScale()));
  for (QWidget* child : children) layout->addWidget(child, 0, Qt::AlignLeft);
  return box;
}

}  // namespace

UI_GALLERY_SECTION(buttons) {
  const TextStyle dark = Font_Regular_400(QColor(0x33, 0x33, 0x33), sd(18));
  const TextStyle light = Font_Semibold_600({.color = Qt::white, .fontSize = sd(18)});
  const QColor grey(0xE0, 0xE0, 0xE0);
  // Fully opaque ARGB values; cyan and blue form the gradient fills below.
  const QColor cyan = QColor::fromRgba(0xFF04F1F4);
  const QColor blue = QColor::fromRgba(0xFF5A87FE);
  // Five common buttons, all 48 tall and 180 wide. The fill list runs from none, to grey, to a
  // cyan-to-blue gradient; the second colour list is empty, white, then the reversed gradient.
  // Dark text is used on the plain buttons and light text on the gradient ones.
  gallery.shot("common", column(gallery, {
                                             ButtonWidgets::CommonButton(I18N::text(LangKey::cancel), {}, {}, sd(48),
                                                                         nullptr, dark, sd(180)),
                                             ButtonWidgets::CommonButton(I18N::text(LangKey::think_more), {grey}, {},
                                                                         sd(48), nullptr, dark, sd(180)),
                                             ButtonWidgets::CommonButton(I18N::text(LangKey::confirm), {cyan, blue}, {},
                                                                         sd(48), nullptr, light, sd(180)),
                                             ButtonWidgets::CommonButton(I18N::text(LangKey::delete_), {cyan, blue},
                                                                         {Qt::white}, sd(48), nullptr, light, sd(180)),
                                             ButtonWidgets::CommonButton(I18N::text(LangKey::confirm), {cyan, blue},
                                                                         {blue, cyan}, sd(48), nullptr, light, sd(180)),
                                         }));
  // Primary buttons 56 tall and 260 wide; the third is only 160 wide with a long label.
  gallery.shot(
      "main",
      column(
          gallery,
          {
              ButtonWidgets::primaryActiveButton(I18N::text(LangKey::confirm), sd(56), QMarginsF(), nullptr, sd(260)),
              ButtonWidgets::primaryNegativeGreyButton(I18N::text(LangKey::cancel), sd(56), QMarginsF(), nullptr,
                                                       sd(260)),
              // A label longer than the pill is cut with an ellipsis rather than spilling out.
              ButtonWidgets::primaryActiveButton(QStringLiteral("Photoshop %1 %1").arg(I18N::text(LangKey::confirm)),
                                                 sd(56), QMarginsF(), nullptr, sd(160)),
          }));

  // Pressed: shrunk and faded while the pointer is down.
  auto* pressed =
      ButtonWidgets::primaryActiveButton(I18N::text(LangKey::confirm), sd(56), QMarginsF(), nullptr, sd(260));
  // The holder is sized to its hint and shown, so the press reaches a real window and shotWindow
  // can capture it.
  auto* holder = column(gallery, {pressed});
  holder->resize(holder->sizeHint());
  holder->show();
  // The press lands at the button's centre. The 400 wait lets the pressed look settle before the
  // capture, and the release comes after it. Deleting the holder also deletes its child button.
  QTest::mousePress(pressed, Qt::LeftButton, Qt::NoModifier, pressed->rect().center());
  ui_gallery::Gallery::wait(400);
  gallery.shotWindow("pressed", holder);
  QTest::mouseRelease(pressed, Qt::LeftButton, Qt::NoModifier, pressed->rect().center());
  delete holder;
}

UI_GALLERY_SECTION(fonts) {
  // The sample includes "gyp", whose descenders show how much of each line's height the glyphs
  // use.
  const QString sample = gallery.isChinese() ? QStringLiteral("风格融合 AI扩图 提示词编辑 gyp")
                                             : QStringLiteral("Style fusion Outpaint gyp 123");
  QList<QWidget*> lines;
  // Three sizes in both weights, six lines in all.
  for (double size : {12.0, 16.0, 20.0}) {
    lines << new TextView(QStringLiteral("Regular %1 · ").arg(size) + sample, Font_Regular_400(Qt::white, sd(size)),
                          Qt::AlignLeft | Qt::AlignVCenter);
    lines << new TextView(QStringLiteral("Semibold %1 · ").arg(size) + sample,
                          Font_Semibold_600({.color = Qt::white, .fontSize = sd(size)}),
                          Qt::AlignLeft | Qt::AlignVCenter);
  }
  // Line height forced to 1.0, to compare with the default lines above.
  lines << new TextView(QStringLiteral("line height 1.0 · ") + sample,
                        Font_Regular_400(Qt::white, sd(16), std::nullopt, 1.0), Qt::AlignLeft | Qt::AlignVCenter);
  lines << new TextView(QStringLiteral("underline · ") + sample,
                        Font_Regular_400(Qt::white, sd(16), TextDecoration::underline),
                        Qt::AlignLeft | Qt::AlignVCenter);
  // A tighter spacing of 6 than the default 12, for the stack of text lines.
  gallery.shot("styles", column(gallery, lines, 6));
}

UI_GALLERY_SECTION(conn_state) {
  // The three connection states on a mid-grey ground.
  gallery.shot(
      "all",
      column(gallery, {new AIConnStateView(AIConnState::connected), new AIConnStateView(AIConnState::disconnected),
                       new AIConnStateView(AIConnState::connecting)}),
      {}, QColor(0x42, 0x42, 0x42));
}

UI_GALLERY_SECTION(dropdown_btn) {
  const QStringList samplers = {"Euler a", "Euler", "DPM++ 2M Karras", "DPM++ SDE Karras", "DDIM", "UniPC"};
  // The ground around the button follows the scale, as the button does.
  const int margin = qRound(16 * gallery.screenScale());
  // Wraps a button in a filled dark box with the scaled margin.
  auto panel = [margin](DropdownBtn* button) {
    auto* box = new QWidget();
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, QColor(0x2F, 0x2F, 0x2F));
    box->setPalette(palette);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(button);
    return box;
  };
  // The initial value is one of the items.
  gallery.shot("closed", panel(new DropdownBtn(samplers, sd(340), sd(44), sd(250), nullptr, "DPM++ 2M Karras")));
  // The caller's value is shown even when it is none of the items.
  gallery.shot("value_not_in_items", panel(new DropdownBtn(samplers, sd(340), sd(44), sd(250), nullptr,
                                                           "v1-5-pruned-emaonly.safetensors [6ce0161689]")));

  QStringList many;
  // Fourteen names, more than the six samplers, so the open menu has to scroll.
  for (int i = 1; i <= 14; ++i) many << QStringLiteral("model_%1.safetensors").arg(i);
  // Two runs, with six and with fourteen items; items.value(1) starts each button on its second
  // item.
  for (const auto& [name, items] :
       {std::pair{QStringLiteral("menu_open"), samplers}, std::pair{QStringLiteral("menu_scrolls"), many}}) {
    auto* button = new DropdownBtn(items, sd(340), sd(44), sd(250), nullptr, items.value(1));
    QWidget* holder = panel(button);
    holder->resize(holder->sizeHint());
    holder->show();
    // The menu is opened and given 50 to appear before the button itself is captured.
    button->showMenu();
    ui_gallery::Gallery::wait(50);
    gallery.shotWindow(name + QStringLiteral("_button"), holder);
    // The menu shots are skipped if the button has no menu.
    if (button->menu()) {
      // The second row shows as hovered.
      if (button->menu()->rows().size() > 1) {
        // A synthetic enter event sent to row 1 gives it the hovered look without moving the real
        // pointer.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(button->menu()->rows()[1], &enter);
      }
      gallery.shotWindow(name, button->menu());
      // The menu is hidden and given 20 before the holder and its button are deleted.
      button->hideMenu();
    }
    ui_gallery::Gallery::wait(20);
    delete holder;
  }
}

}  // namespace gallery_controls
