#include "bench/ui_stall/photo_webui.h"

namespace ui_stall {

PhotoAnsweringWebUi::PhotoAnsweringWebUi(const QByteArray& picture) {
  const QByteArray answer = R"({"images":[")" + picture.toBase64() + R"("],"parameters":{},"info":"{}"})";
  // Capturing by reference holds because run waits until the work has finished.
  peer_.run([&] {
    server_ = std::make_unique<fake_http::FakeHttpServer>();
    isStarted_ = server_->start();
    server_->route("GET", QStringLiteral("/sdapi/v1/sd-models"), fake_http::FakeReply::json(Json::array()));
    server_->route("GET", QStringLiteral("/sdapi/v1/options"), fake_http::FakeReply::json(Json::object()));
    for (const char* path : {"/sdapi/v1/txt2img", "/sdapi/v1/img2img"})
      server_->route("POST", QString::fromLatin1(path), fake_http::FakeReply::bytes(answer, "application/json"));
  });
}

PhotoAnsweringWebUi::~PhotoAnsweringWebUi() {
  // The server is destroyed in the same thread it was made in.
  peer_.run([this] { server_.reset(); });
}

}  // namespace ui_stall
