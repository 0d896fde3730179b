#pragma once

#include <memory>

#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/ai_engine_manager.h"
#include "foundation/base/async.h"
#include "foundation/base/json.h"
#include "foundation/base/window_scope.h"

namespace ai_engine_test {

// One window whose assets manager points at a fresh temporary user folder.
class AiEngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A second window process sharing the same user folder; the main window stays current.
  base::WindowScope& otherWindow();
  base::WindowScope& mainWindow() { return *window_; }

  QString usrFolder() const { return usr_.path(); }
  QString file(const QString& name) const { return usr_.filePath(name); }
  void writeBytes(const QString& name, const QByteArray& bytes) const;
  QByteArray readBytes(const QString& name) const;

  template <class T>
  static T run(QCoro::Task<T>&& task) {
    return base::runToCompletion(std::move(task));
  }

 protected:
  // Points a window made by the test itself at the same user folder.
  static void registerAssets(const QString& folder);

 private:
  QTemporaryDir usr_;
  std::unique_ptr<base::WindowScope> window_;
  std::unique_ptr<base::WindowScope> other_;
};

// "a* b c": entries by id in list order, "*" on the current one.
QString listShape(const ai_engine::AIEngineListEntity& list);
// The same shape as a file of the engine list; every entry is a Stable Diffusion entry named after its id.
Json listFromShape(const QString& shape);
ai_engine::AIEngineItemEntity sdItem(const QString& id, const QString& nickname = QString());

}  // namespace ai_engine_test
