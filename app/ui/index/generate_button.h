#pragma once

#include <functional>

#include <QString>
#include <QWidget>

#include "app/ai/ai_operate_key.h"
#include "app/ai_engine/panel/enum_ai_state.h"

class LoadingView;

namespace widgets {
class TextView;
}

// What the generate button looks like for a panel state.
struct GenerateButtonLook {
  enum class Form {
    // The gradient call to action: starts a generation.
    active,
    // Grey: the request is reading or placing pictures; a tap only explains.
    grey,
    // The progress bar: a generation runs; a tap offers to cancel.
    progress,
  };

  Form form = Form::active;
  QString text;

  static GenerateButtonLook of(EnumAIState state, AIOperateKey operation, double progress, const QString& sortingTime);
  bool operator==(const GenerateButtonLook&) const = default;
};

// The pill of a running generation: filled from the left to the progress (cyan to blue), grey after
// it, with the loading dots and the text centred in front.
class GenerateProgressBar : public QWidget {
  Q_OBJECT
 public:
  GenerateProgressBar(double progress, const QString& text, QWidget* parent = nullptr);

  double progress() const { return progress_; }
  QString text() const;
  void setProgress(double progress, const QString& text);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double progress_;
  LoadingView* loading_;
  widgets::TextView* label_;
};
