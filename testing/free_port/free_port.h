#pragma once
// A loopback port for a server a test starts in another process.
//
// A port probed free and handed on can be taken before its server binds it. Ports from the kernel's
// ephemeral range are the ones it hands to every outgoing connection, and the tests open hundreds, so
// the port comes from below that range, where only servers that ask for it by number go.
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

namespace testing_ports {

inline quint16 freePort() {
  int low = 32768;
  QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
  if (range.open(QIODevice::ReadOnly)) {
    bool ok = false;
    const int read = QString::fromLatin1(range.readAll()).simplified().section(QLatin1Char(' '), 0, 0).toInt(&ok);
    if (ok && read > 12000) low = read;
  }
  for (int attempt = 0; attempt < 64; ++attempt) {
    const auto port = quint16(QRandomGenerator::global()->bounded(10000, low));
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, port)) return port;
  }
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

}  // namespace testing_ports
