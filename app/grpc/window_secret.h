#pragma once

#include <QString>

// The per-run secret that lets tool windows use the event server's window-channel requests. The
// port is open to every local process; only the main window's own children learn the secret, from
// the environment the window hub gives them. It never goes to disk or into a log.
namespace ps_link {

inline constexpr char kWindowSecretEnvironmentVariable[] = "LUMETRA_WINDOW_SECRET";
// gRPC metadata keys are lower case.
inline constexpr char kWindowSecretMetadataKey[] = "lumetra-window-secret";

// The main window's secret for this run, or "" before createWindowSecret. Kept inline so the hub
// can hand it to its children without linking the gRPC code.
inline QString& mainWindowSecret() {
  static QString secret;
  return secret;
}

// Creates the main window's secret once per process and answers it.
QString createWindowSecret();

// Takes the secret out of this process's environment, where the hub put it, and keeps it in memory: no
// program the tool window starts (Photoshop, a browser, an installer) may inherit it. A tool window
// calls it once at the start; it answers the secret ("" when the environment held none, which also
// forgets any secret taken before).
QString adoptToolWindowSecret();

// The secret this tool window took at its start ("" when none).
QString toolWindowSecret();

// Whether `presented` is the main window's secret; "" never is. Compared in constant time.
bool isWindowSecret(const QString& presented);

}  // namespace ps_link
