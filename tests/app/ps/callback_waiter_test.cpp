#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/ps/callback_waiter.h"
#include "app/ps/ps_code.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"

namespace ps_test {
namespace {

// Several wake-ups landing before the waiter resumes (the poll tick and a file-system change at once)
// must count as one round; each extra one used to reach the finished round's awaiter.
TEST(CallbackWaiterTest, WakeUpsThatArriveTogetherEndOneRoundOnly) {
  base::WindowScope scope;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + "/";
  CallbackWaiter waiter(folder, "runCallback.json", "tag-7");
  int rounds = 0;
  QObject::connect(&waiter, &CallbackWaiter::woken, [&] { ++rounds; });

  QTimer::singleShot(20, [&] {
    for (int i = 0; i < 4; ++i) waiter.wake();
  });
  QTimer::singleShot(60, [&] {
    waiter.wake();
    QFile file(folder + "runCallback.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"code": 1, "callback_tag": "tag-7"})");
    file.close();
    waiter.wake();
    waiter.wake();
  });
  const PSCmdResponseEntity answer = base::runToCompletion(waiter.wait(10000, 5000), 5000);
  EXPECT_EQ(answer.code, 1);
  EXPECT_EQ(answer.callback_tag, "tag-7");
  EXPECT_EQ(rounds, 2);
  // Let any wake-up still queued run against the waiter that remains.
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace ps_test
