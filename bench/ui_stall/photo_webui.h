#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

#include "bench/ui_stall/peer_thread.h"
#include "testing/fake_http/fake_http_server.h"

namespace ui_stall {

// A WebUI on a thread of its own that answers every generation with one photo-like picture, as a real
// one answers from its own machine: the answer is written out before the action starts.
class PhotoAnsweringWebUi {
 public:
  explicit PhotoAnsweringWebUi(const QByteArray& picture);
  ~PhotoAnsweringWebUi();
  PhotoAnsweringWebUi(const PhotoAnsweringWebUi&) = delete;
  PhotoAnsweringWebUi& operator=(const PhotoAnsweringWebUi&) = delete;

  bool isStarted() const { return isStarted_; }
  QString url() const { return server_->url(); }

 private:
  PeerThread peer_;
  std::unique_ptr<fake_http::FakeHttpServer> server_;
  bool isStarted_ = false;
};

}  // namespace ui_stall
