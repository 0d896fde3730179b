#pragma once

#include <QString>

// The per-run secret that lets tool windows use the event server's window-channel requests. The
// port is open to every local process; only the main window's own children learn the secret, on the
// socket the window hub hands them their window on. It never goes to disk, into a log, into an
// environment or onto a command line.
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

// Keeps the secret the hub handed this tool window in memory, where no program the window starts
// (Photoshop, a browser, an installer) can inherit it. A tool window calls it once at the start.
void adoptToolWindowSecret(const QString& handed);

// As above, from this process's environment, which is then rid of it ("" when it held none, which
// also forgets any secret taken before). For in-process windows of tests; the hub never puts the
// secret there.
QString adoptToolWindowSecret();

// The secret this tool window took at its start ("" when none).
QString toolWindowSecret();

// Whether `presented` is the main window's secret; "" never is. Compared in constant time.
bool isWindowSecret(const QString& presented);

}  // namespace ps_link
