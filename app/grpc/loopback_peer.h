#pragma once

#include <sys/types.h>

namespace ps_link {

// Who holds the other end of a TCP connection accepted on a loopback address. Both ends live on this
// machine, so the kernel knows the user of the process that opened the peer's socket.
struct LoopbackPeerOwner {
  enum class Lookup {
    Found,       // uid holds the peer socket's user
    Gone,        // the peer socket no longer exists: the peer has closed already
    CannotTell,  // the platform does not say (not Linux, or the kernel refuses to answer)
  };
  Lookup lookup = Lookup::CannotTell;
  uid_t uid = 0;
};

// Asks the kernel's socket diagnostics for the one socket whose local and remote addresses are the
// accepted socket's remote and local ones; falls back to the tables in /proc/net when that is refused.
LoopbackPeerOwner loopbackPeerOwner(int acceptedFd);

// The fallback alone: a scan of /proc/net/tcp or tcp6. Costs a read of every TCP socket of the
// machine, so it is only the second choice.
LoopbackPeerOwner loopbackPeerOwnerFromProc(int acceptedFd);

}  // namespace ps_link
