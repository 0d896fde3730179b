#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "app/l10n/lang_key.h"
#include "app/widgets/image_loader/image_fit.h"

namespace ai_base {

class BaseAIBloc;
class BaseAIState;

// The section of the online help on generation speed, which the loading overlay's banner opens.
inline constexpr char kSpeedHelpAnchor[] = "generation-speed";

// The ready-made controls of the creative tool windows. They hold no state of their own: the window
// builds them again from its bloc's state when what they show changes. Sizes are design units.

// A picture from a web address ("http…") or a local file; an empty path gives an empty box of the size.
// A side of 0 leaves the picture its natural size. Web pictures cover their box, files fit inside it,
// unless a fit is given.
QWidget* RenderImage(const QString& path, QSizeF size, std::optional<widgets::ImageFit> fit = std::nullopt);

// The overlay over the result area while a generation runs: the blurred picture, the loading mark, the
// status and progress, the cancel link and, once the task is slow, the speed banner. No frame size: it
// fills the room it is given.
QWidget* AILoadingUI(BaseAIBloc* bloc, std::optional<QSizeF> frameSize, const QString& path, QSizeF pictureSize,
                     const BaseAIState& state);

// Brings `overlay` (made by AILoadingUI) up to the panel's state where only its status text and progress
// changed, and answers whether it could; if not, the caller builds it anew. Progress ticks come several
// times a second, and a cancel link built anew between a press and its release would lose the tap.
bool updateAILoadingUI(QWidget* overlay, BaseAIBloc* bloc, std::optional<QSizeF> frameSize, const QString& path,
                       QSizeF pictureSize, const BaseAIState& state);

// The generate button by the panel's state; null while the result is being fetched.
QWidget* generateAIButton(BaseAIBloc* bloc);
// Brings `button` (made by generateAIButton for `bloc`, or null) up to the panel's state where that
// only moves the progress, and answers whether it shows the state now; if not, the caller builds it
// anew. A control built anew between a press and its release loses the tap, and progress ticks come
// several times a second.
bool updateGenerateAIButton(QWidget* button, BaseAIBloc* bloc);

// A tab per text key; the selected one reads as open towards the content below.
QWidget* getAIWinTapBar(int selected, const QList<l10n::LangKey>& keys, std::function<void(int)> onSelect);

// "Insert into Photoshop"; grey when not enabled, and its tap runs in both cases.
QWidget* InsertBtn(bool enabled, std::function<void()> onTap);

// One of the pair of paging arrows, with the tool windows' free space on each side of the chevron.
QWidget* Arrow(bool left, std::function<void()> onTap);
// The same with `sideSpace` design units on each side; a strip that gives its arrows a narrow
// column passes less, or the chevron is squeezed out of the box.
QWidget* Arrow(bool left, std::function<void()> onTap, double sideSpace);

// The plain grey pill of the windows' secondary actions.
QWidget* getWinMainBtn(const QString& text, QSizeF size, QMarginsF margin, std::function<void()> onTap);

// The percentage the overlay writes on its bar: one decimal, then "%".
QString progressText(double progress);

}  // namespace ai_base
