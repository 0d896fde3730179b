/*
 * Maps each connection state to its log text.
 */
#include "app/ui/index/ai_conn_state.h"

QString aiConnStateText(AIConnState state) {
  switch (state) {
    case AIConnState::connected:
      return QStringLiteral("AIConnState.connected");
    case AIConnState::disconnected:
      return QStringLiteral("AIConnState.disconnected");
    case AIConnState::connecting:
      return QStringLiteral("AIConnState.connecting");
  }
  // Reached only for a value outside the three enumerators; it is logged as connecting.
  return QStringLiteral("AIConnState.connecting");
}
