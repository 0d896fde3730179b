#pragma once

#include <QPointer>
#include <QWidget>

#include "app/l10n/lang.h"
#include "app/widgets/ai_conn/ai_conn_settings_bloc.h"

namespace widget_collections {
class ImageTap;
class CommonTap;
}  // namespace widget_collections

namespace engine_list {

class EngineTextField;
class ImageTextFace;

// One form of the dialog. It is built once per engine kind and language; every state after that
// only changes its looks, so the fields keep their focus and cursor while the user types.
class ConnForm : public QWidget {
  Q_OBJECT
 public:
  ConnForm(AiConnSettingsBloc* bloc, double designWidth, QWidget* parent = nullptr);

  virtual void apply(const AiConnSettingsState& state) = 0;

  QWidget* connButton() const { return connButton_; }
  ImageTextFace* connFace() const { return connFace_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The connect button (or the busy box in its place) for the state.
  void applyConnButton(const AiConnSettingsState& state, bool activeLook);
  QWidget* makeConnButton(double designWidth, double designHeight);
  QWidget* makeHelpLink();
  QWidget* makeEngineKindBox(const QString& text);

  QPointer<AiConnSettingsBloc> bloc_;
  QWidget* connButton_ = nullptr;
  ImageTextFace* connFace_ = nullptr;
};

// The form of a Stable Diffusion WebUI entry: host, nickname, and for an edited entry the delete button.
class StableDiffusionDialog : public ConnForm {
  Q_OBJECT
 public:
  StableDiffusionDialog(AiConnSettingsBloc* bloc, const AiConnSettingsState& state, QWidget* parent = nullptr);

  void apply(const AiConnSettingsState& state) override;

  EngineTextField* hostInput() const { return hostInput_; }
  EngineTextField* nameInput() const { return nameInput_; }
  // Null for a new entry.
  QWidget* deleteButton() const { return deleteButton_; }
  ImageTextFace* deleteFace() const { return deleteFace_; }

 private:
  EngineTextField* hostInput_;
  EngineTextField* nameInput_;
  QWidget* deleteButton_ = nullptr;
  ImageTextFace* deleteFace_ = nullptr;
};

// The form of the built-in server engine: the nickname alone.
class ServerDialog : public ConnForm {
  Q_OBJECT
 public:
  ServerDialog(AiConnSettingsBloc* bloc, const AiConnSettingsState& state, QWidget* parent = nullptr);

  void apply(const AiConnSettingsState& state) override;

  EngineTextField* nameInput() const { return nameInput_; }

 private:
  EngineTextField* nameInput_;
};

// Draws the form the entry's engine word asks for, or an empty box for any other word.
class AiConnSettingsView : public QWidget {
  Q_OBJECT
 public:
  explicit AiConnSettingsView(AiConnSettingsBloc* bloc, QWidget* parent = nullptr);

  // Null while the empty box shows.
  ConnForm* form() const { return form_; }

 private:
  void render();

  QPointer<AiConnSettingsBloc> bloc_;
  ConnForm* form_ = nullptr;
  QWidget* empty_ = nullptr;
  QString builtFor_;
  Lang builtLang_ = Lang::zh_CN;
};

}  // namespace engine_list
