#pragma once

#include <QString>

#include "foundation/netx_wrapper/netx_abs_request.h"

// A request of the application: addressed to the account service unless its URL is absolute.
class BaseRequest : public netx_wrapper::NetXAbsRequest {
 public:
  // Named with an underscore because https() is the wrapper's hook that reads it.
  bool https_ = true;

  // The test host when the build talks to the test service, else the release host.
  QString authority() const override;
  // Plain http only when the build's overrides ask for it (the loopback stand-in service).
  bool https() const override;
  // Adds the window's common parameters first (service requests only), then builds the address.
  QString url() override;
};

// A form POST to a service path, or to a whole URL with isAbsoluteUrl.
class PostRequest : public BaseRequest {
 public:
  QString _url;

  netx_wrapper::HttpMethod httpMethod() const override { return netx_wrapper::HttpMethod::POST; }
  // "lumetra/<path>" ("lumetra_test/<path>" against the test service).
  QString path() const override;
};

// A GET of a whole URL.
class GetRequest : public BaseRequest {
 public:
  QString _url;

  netx_wrapper::HttpMethod httpMethod() const override { return netx_wrapper::HttpMethod::GET; }
  QString path() const override { return _url; }
  QString url() override { return _url; }
};

// A download of a whole URL into a file.
class DownloadRequest : public BaseRequest {
 public:
  DownloadRequest(QString url, QString downloadPath);

  QString _url;
  QString _downloadPath;

  netx_wrapper::HttpMethod httpMethod() const override { return netx_wrapper::HttpMethod::DOWNLOAD; }
  QString path() const override { return _url; }
  QString url() override { return _url; }
  QString downloadPath() const override { return _downloadPath; }
};
