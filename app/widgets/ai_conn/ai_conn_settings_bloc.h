#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "app/widgets/ai_conn/ai_conn_settings_event.h"
#include "app/widgets/ai_conn/ai_conn_settings_state.h"
#include "foundation/bramble/i_bloc.h"
#include "foundation/router_wrapper/route_settings.h"

// The engine connection dialog's logic. A test or a deletion that outlives the dialog still runs
// to its end: everything after the first wait works on what it took along, never on the bloc.
class AiConnSettingsBloc : public bramble::IBloc<AiConnSettingsEvent, AiConnSettingsState> {
 public:
  // Hosts are web addresses; the CJK Unified Ideographs never belong in one.
  static constexpr char16_t kHostDeniedFirst = 0x4E00;
  static constexpr char16_t kHostDeniedLast = 0x9FA5;
  static constexpr int kSdNicknameMaxLength = 40;
  static constexpr int kServerNicknameMaxLength = 20;
  static inline const QString kDuplicateHostToast = QStringLiteral("该引擎地址已存在");

  explicit AiConnSettingsBloc(const router_wrapper::RouteSettings& settings, QObject* parent = nullptr);

  void refresh() override;

  // Closes this dialog and no other; the page sets it. It may outlive the page, so it must check.
  std::function<void()> closeOwnDialog;

  // The host field's text with every denied character dropped.
  static QString filterHost(const QString& text);
  static int nicknameMaxLength(const QString& engineWord);

  // The user typed in a field (the view passes the field's text as it now stands).
  void onHostEdited(const QString& text);
  void onNicknameEdited(const QString& text);

 private:
  QCoro::Task<void> onInit(const AiConnSettingsInitEvent& event, bramble::Emitter<AiConnSettingsState> emitter);
  void onRefresh(const AiConnSettingsRefreshEvent& event, bramble::Emitter<AiConnSettingsState> emitter);
  QCoro::Task<void> onConnect(const AiConnectEvent& event, bramble::Emitter<AiConnSettingsState> emitter);
  void onDelete(const ConnectDelEvent& event, bramble::Emitter<AiConnSettingsState> emitter);
  // The host field's text, trimmed, becomes the entry's and its engine's host.
  static void takeTypedHost(AiConnSettingsState& s);
};
