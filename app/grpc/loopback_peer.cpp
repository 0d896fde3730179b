/*
 * Finds which user owns the other end of a TCP connection accepted on this machine; this works
 * only on Linux, and elsewhere every lookup answers CannotTell. loopbackPeerOwner reads the
 * connection's two addresses and asks the kernel's sock_diag netlink interface for the socket
 * whose local end is our remote end. When that gives no answer, it scans /proc/net/tcp or tcp6 for
 * the same socket. Both lookups report Found with the uid, Gone when the peer's socket is missing
 * or closing, or CannotTell.
 */
#include "app/grpc/loopback_peer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#ifdef __linux__
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/tcp.h>
#endif

namespace ps_link {
namespace {

#ifdef __linux__
// The kernel answers within the send; the wait only guards against a kernel that never does.
constexpr int kDiagReplyWaitMs = 20;

// family is taken from the local end, and addressesOf requires the remote end to match it.
struct AddressPair {
  sockaddr_storage local{};
  sockaddr_storage remote{};
  int family = AF_UNSPEC;
};

bool addressesOf(int fd, AddressPair* pair) {
  socklen_t localLength = sizeof pair->local;
  socklen_t remoteLength = sizeof pair->remote;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&pair->local), &localLength) != 0) return false;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&pair->remote), &remoteLength) != 0) return false;
  pair->family = pair->local.ss_family;
  // Only IPv4 or IPv6 goes further, because both the diagnostic request and the proc tables are
  // kept per family.
  return (pair->family == AF_INET || pair->family == AF_INET6) && pair->remote.ss_family == pair->family;
}

// Closed or closing: a socket in TIME_WAIT no longer has an owner, and a listener on the peer's port is
// somebody else's socket.
bool isPeerGone(int tcpState) { return tcpState == TCP_TIME_WAIT || tcpState == TCP_LISTEN || tcpState == TCP_CLOSE; }

// Every failure before a usable reply, including a timed-out receive, leaves CannotTell, so the
// caller falls back to /proc.
LoopbackPeerOwner askSocketDiagnostics(const AddressPair& pair) {
  const int diag = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (diag < 0) return {};
  // 20 ms is given to timeval as 20000 microseconds.
  const timeval wait{0, kDiagReplyWaitMs * 1000};
  ::setsockopt(diag, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

  struct Request {
    nlmsghdr header;
    inet_diag_req_v2 body;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  // Without NLM_F_DUMP the kernel looks up exactly the socket named by id, so a single reply
  // message is expected.
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.header.nlmsg_seq = 1;
  request.body.sdiag_family = static_cast<__u8>(pair.family);
  request.body.sdiag_protocol = IPPROTO_TCP;
  // All state bits are set, so a closing socket still matches and isPeerGone judges it.
  request.body.idiag_states = ~0u;
  // No cookie is given, so the lookup matches by addresses and ports alone.
  request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  // The peer's socket, seen from its side: its local end is our remote one.
  if (pair.family == AF_INET) {
    const auto& remote = reinterpret_cast<const sockaddr_in&>(pair.remote);
    const auto& local = reinterpret_cast<const sockaddr_in&>(pair.local);
    // Ports are copied in network order, as they lie in the sockaddr.
    request.body.id.idiag_sport = remote.sin_port;
    request.body.id.idiag_dport = local.sin_port;
    std::memcpy(request.body.id.idiag_src, &remote.sin_addr, sizeof remote.sin_addr);
    std::memcpy(request.body.id.idiag_dst, &local.sin_addr, sizeof local.sin_addr);
  } else {
    const auto& remote = reinterpret_cast<const sockaddr_in6&>(pair.remote);
    const auto& local = reinterpret_cast<const sockaddr_in6&>(pair.local);
    request.body.id.idiag_sport = remote.sin6_port;
    request.body.id.idiag_dport = local.sin6_port;
    std::memcpy(request.body.id.idiag_src, &remote.sin6_addr, sizeof remote.sin6_addr);
    std::memcpy(request.body.id.idiag_dst, &local.sin6_addr, sizeof local.sin6_addr);
  }
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  LoopbackPeerOwner owner;
  if (::sendto(diag, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
      static_cast<ssize_t>(sizeof request)) {
    ::close(diag);
    return owner;
  }
  // Aligned for a netlink header, because the start of the buffer is read as one below.
  alignas(nlmsghdr) char reply[4096];
  ssize_t length = -1;
  do {
    length = ::recv(diag, reply, sizeof reply, 0);
  } while (length < 0 && errno == EINTR);
  ::close(diag);
  const auto* header = reinterpret_cast<const nlmsghdr*>(reply);
  // A reply shorter than a header, or one whose length field does not fit, stays CannotTell.
  if (length < static_cast<ssize_t>(sizeof(nlmsghdr)) || !NLMSG_OK(header, static_cast<unsigned>(length))) {
    return owner;
  }
  if (header->nlmsg_type == NLMSG_ERROR && header->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
    const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
    // ENOENT means no socket has those ends, so the peer is gone; any other error stays
    // CannotTell.
    if (error->error == -ENOENT) owner.lookup = LoopbackPeerOwner::Lookup::Gone;
    return owner;
  }
  if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
    return owner;
  }
  const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
  // A reply for other ports, or for a socket in a closed, listening or TIME_WAIT state, counts as
  // Gone.
  if (socket->id.idiag_sport != request.body.id.idiag_sport || socket->id.idiag_dport != request.body.id.idiag_dport ||
      isPeerGone(socket->idiag_state)) {
    owner.lookup = LoopbackPeerOwner::Lookup::Gone;
    return owner;
  }
  owner.lookup = LoopbackPeerOwner::Lookup::Found;
  // The uid the kernel records as the peer socket's owner.
  owner.uid = socket->idiag_uid;
  return owner;
}

// An address as /proc/net/tcp and tcp6 print it: each 32-bit word of the address as it lies in memory,
// then the port in host order.
std::string procAddress(const sockaddr_storage& address) {
  char text[48] = {};
  if (address.ss_family == AF_INET) {
    const auto& in4 = reinterpret_cast<const sockaddr_in&>(address);
    std::uint32_t word = 0;
    std::memcpy(&word, &in4.sin_addr, sizeof word);
    std::snprintf(text, sizeof text, "%08X:%04X", word, ntohs(in4.sin_port));
  } else {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    std::uint32_t words[4] = {};
    std::memcpy(words, &in6.sin6_addr, sizeof words);
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X:%04X", words[0], words[1], words[2], words[3],
                  ntohs(in6.sin6_port));
  }
  return text;
}

std::string readWhole(const char* path) {
  std::string text;
  // An unreadable file yields an empty string, which the caller treats as CannotTell.
  FILE* file = std::fopen(path, "re");
  if (!file) return text;
  char chunk[16384];
  // Reads in chunks until fread returns 0, so the whole table is loaded however long it is.
  for (std::size_t n = 0; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
  std::fclose(file);
  return text;
}

// The whitespace-separated fields of one table line.
std::size_t splitFields(std::string_view line, std::string_view* fields, std::size_t maxFields) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (count < maxFields) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string_view::npos) break;
    // find returns npos for the last field of a line, which min turns into the line's end.
    const std::size_t end = std::min(line.find(' ', at), line.size());
    fields[count++] = line.substr(at, end - at);
    at = end;
  }
  return count;
}
#endif

}  // namespace

// Matches the line whose local address is our remote one and whose remote address is our local
// one, which is the peer's own socket.
LoopbackPeerOwner loopbackPeerOwnerFromProc(int acceptedFd) {
  LoopbackPeerOwner owner;
#ifdef __linux__
  AddressPair pair;
  if (!addressesOf(acceptedFd, &pair)) return owner;
  const std::string text = readWhole(pair.family == AF_INET ? "/proc/net/tcp" : "/proc/net/tcp6");
  if (text.empty()) return owner;
  const std::string peerLocal = procAddress(pair.remote);
  const std::string peerRemote = procAddress(pair.local);
  // From here on, a table that is readable but lacks the peer's line means Gone.
  owner.lookup = LoopbackPeerOwner::Lookup::Gone;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    // min keeps the final line working when it has no trailing newline.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    // sl, local, remote, state, queues, timer, retransmits, uid
    std::string_view fields[8];
    // The table's header line and any short line fail these checks and are skipped.
    if (splitFields(line, fields, 8) < 8 || fields[1] != peerLocal || fields[2] != peerRemote) continue;
    // The state column is printed in hexadecimal.
    const int state = static_cast<int>(std::strtol(std::string(fields[3]).c_str(), nullptr, 16));
    if (isPeerGone(state)) return owner;
    owner.lookup = LoopbackPeerOwner::Lookup::Found;
    // The uid column is printed in decimal.
    owner.uid = static_cast<uid_t>(std::strtoul(std::string(fields[7]).c_str(), nullptr, 10));
    return owner;
  }
#else
  (void)acceptedFd;
#endif
  return owner;
}

LoopbackPeerOwner loopbackPeerOwner(int acceptedFd) {
#ifdef __linux__
  AddressPair pair;
  if (!addressesOf(acceptedFd, &pair)) {
    // A connection reset before we looked has no peer address any more.
    LoopbackPeerOwner owner;
    // ENOTCONN means the peer reset the connection before the lookup, so it is Gone; other
    // failures stay CannotTell.
    if (errno == ENOTCONN) owner.lookup = LoopbackPeerOwner::Lookup::Gone;
    return owner;
  }
  // The netlink answer is used first; /proc is read only when netlink cannot tell.
  const LoopbackPeerOwner owner = askSocketDiagnostics(pair);
  if (owner.lookup != LoopbackPeerOwner::Lookup::CannotTell) return owner;
  return loopbackPeerOwnerFromProc(acceptedFd);
#else
  (void)acceptedFd;
  return {};
#endif
}

}  // namespace ps_link
