#pragma once

#include <memory>
#include <optional>

#include <QImage>
#include <QSize>
#include <QString>

#include "app/tool_windows/crop_image/crop_image_bloc.h"
#include "tests/app/grpc/grpc_test_support.h"
#include "tests/app/index/index_fixture.h"

namespace crop_image_test {

// The canvas-extension window with real peers: the index fixture's stand-ins (plug-in over gRPC,
// WebUI, usage-log endpoint, the window's overlay for toasts and dialogs) and, for the usage events a
// tool window sends through the main window, a real main-window event server that records them.
class CropImageFixture : public index_test::IndexFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // An export folder with the selection's picture "ori.png" (left half red, right half blue).
  QString makeSource(QSize size);
  // The launch arguments the index screen sends, with psConfig's "size" and "size_ai" the picture's.
  Json launchArgs(QSize size) const;
  // The window's bloc as its page makes it, waited until its first state is out; the editor is then
  // laid out in an area of `area` (as the view does on its first layout).
  void startBloc(const Json& args, crop_image::CropImageOptions options = fastOptions(),
                 QSizeF area = QSizeF(800, 500));
  static crop_image::CropImageOptions fastOptions();

  crop_image::CropImageBloc& bloc() { return *cropBloc_; }
  crop_image::CropImageState& state() { return cropBloc_->cropState(); }
  // A generation from the panel's button, waited until the panel is idle again.
  bool generateAndWait(bool again = false);
  // The txt2img requests the WebUI received.
  std::vector<fake_sd_webui::Recorded> generations() const;
  // The usage events sent through the main window, as "e|ev".
  QStringList mainWindowUsage() const;
  static QImage readImage(const QString& path);

 public:
  // The export folder of the source picture.
  QString folder_;

 protected:
  std::shared_ptr<grpc_test::RecordingProvider> provider_;
  std::unique_ptr<crop_image::CropImageBloc> cropBloc_;
};

}  // namespace crop_image_test
