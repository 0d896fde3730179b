// One FrameConnection on a real local socket: large frames are parsed in the worker pool, and what the
// peer sent still arrives in order, before its close, and never after the connection is gone.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtEndian>

#include "app/multi_window/frame_codec.h"
#include "app/multi_window/frame_connection.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/base/worker_task.h"

namespace {

using multi_window::FrameConnection;

constexpr int kConnectionWaitMs = 60000;

QByteArray framedBody(const QByteArray& body) {
  QByteArray frame(4, Qt::Uninitialized);
  qToBigEndian(static_cast<quint32>(body.size()), frame.data());
  return frame + body;
}

// A call numbered `seq`; a large one carries a text that takes it past the size parsed in a worker.
QByteArray numberedFrame(int seq, bool large) {
  QByteArray body = R"({"type":"call","seq":)" + QByteArray::number(seq);
  if (large) body += R"(,"pad":")" + QByteArray(multi_window::kParseInWorkerBytes * 2, 'w') + '"';
  return framedBody(body + '}');
}

// Keeps every thread of the product's worker pool busy until released, so that a parse handed to it
// stays in flight while the test does something to the connection.
class WorkerPoolHold {
 public:
  WorkerPoolHold() {
    QThreadPool& pool = base::workerPool();
    const int threads = pool.maxThreadCount();
    for (int i = 0; i < threads; ++i) {
      pool.start([state = state_] {
        std::unique_lock lock(state->mutex);
        ++state->holding;
        state->changed.notify_all();
        state->changed.wait(lock, [&] { return state->released; });
      });
    }
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->holding == threads; });
  }
  ~WorkerPoolHold() { release(); }
  WorkerPoolHold(const WorkerPoolHold&) = delete;
  WorkerPoolHold& operator=(const WorkerPoolHold&) = delete;

  void release() {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    int holding = 0;
    bool released = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class FrameConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.listen(dir_.path() + QStringLiteral("/frames")));
    connectPair();
  }
  void TearDown() override { delete receiver_.data(); }

  // A fresh pair of ends, for a case of a table.
  void reconnect() {
    delete receiver_.data();
    heard_.clear();
    sender_.abort();
    connectPair();
  }
  void connectPair() {
    sender_.connectToServer(server_.fullServerName());
    ASSERT_TRUE(base::processEventsUntil([&] { return server_.hasPendingConnections(); }, kConnectionWaitMs));
    receiver_ = new FrameConnection(server_.nextPendingConnection(), QStringLiteral("the test's peer"));
    receiver_->setHandlers(
        [this](const Json& message) { heard_ << QStringLiteral("frame %1").arg(message.value("seq", -1)); },
        [this](const QString& reason) { heard_ << QStringLiteral("closed: ") + reason; });
  }

  void send(const QByteArray& bytes) {
    sender_.write(bytes);
    sender_.flush();
  }
  bool waitHeard(qsizetype count) {
    return base::processEventsUntil([&] { return heard_.size() >= count; }, kConnectionWaitMs);
  }
  std::string heard() const { return heard_.join(QLatin1Char('|')).toStdString(); }
  // A large frame has gone to the worker; or, when it was parsed here, it has been heard.
  bool waitParsing() {
    base::processEventsUntil([&] { return receiver_->isParsing() || !heard_.isEmpty(); }, kConnectionWaitMs);
    return receiver_->isParsing();
  }
  // The parse in flight has ended and whatever it queued for the UI thread has run.
  static void drainWorkers() {
    base::workerPool().waitForDone(kConnectionWaitMs);
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }

  base::WindowScope scope_{0};
  QTemporaryDir dir_;
  QLocalServer server_;
  QLocalSocket sender_;
  QPointer<FrameConnection> receiver_;
  QStringList heard_;
};

TEST_F(FrameConnectionTest, LargeAndSmallFramesArriveInTheOrderSent) {
  QByteArray stream;
  for (int seq = 0; seq < 6; ++seq) stream += numberedFrame(seq, seq % 3 == 1 || seq == 2);
  send(stream);
  ASSERT_TRUE(waitHeard(6)) << heard();
  EXPECT_EQ(heard(), "frame 0|frame 1|frame 2|frame 3|frame 4|frame 5");
}

TEST_F(FrameConnectionTest, ALargeFrameParsesOffTheUiThreadAndHoldsBackTheFramesAfterIt) {
  WorkerPoolHold hold;
  send(numberedFrame(0, true) + numberedFrame(1, false));
  ASSERT_TRUE(waitParsing()) << "the large frame was handled on the UI thread: " << heard();
  EXPECT_TRUE(heard_.isEmpty()) << "the small frame overtook the large one";
  hold.release();
  ASSERT_TRUE(waitHeard(2));
  EXPECT_EQ(heard(), "frame 0|frame 1");
}

TEST_F(FrameConnectionTest, AConnectionEndedWhileAFrameParses) {
  const struct {
    const char* name;
    std::function<void()> end;
    QStringList heard;
  } cases[] = {
      {"dropped by its owner", [this] { receiver_->drop(QStringLiteral("enough")); }, {"closed: enough"}},
      {"deleted by its owner", [this] { delete receiver_.data(); }, {}},
      // The peer's last words still count, and before its close.
      {"closed by the peer",
       [this] {
         sender_.disconnectFromServer();
         ASSERT_TRUE(base::processEventsUntil(
             [&] { return receiver_->socket().state() == QLocalSocket::UnconnectedState; }, kConnectionWaitMs));
       },
       {"frame 0", "frame 1", "closed: connection closed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reconnect();
    {
      WorkerPoolHold hold;
      send(numberedFrame(0, true) + numberedFrame(1, false));
      ASSERT_TRUE(waitParsing());
      c.end();
      EXPECT_TRUE(heard_.size() <= 1 && !heard_.contains(QStringLiteral("frame 0")));
    }
    drainWorkers();
    if (c.heard.size() > 1) waitHeard(c.heard.size());
    EXPECT_EQ(heard(), c.heard.join(QLatin1Char('|')).toStdString());
  }
}

TEST_F(FrameConnectionTest, ALargeRefusedFrameDropsThePeerWithTheReadersReason) {
  const struct {
    const char* name;
    QByteArray body;
  } cases[] = {
      {"a list, not an object", "[\"" + QByteArray(multi_window::kParseInWorkerBytes, 'l') + "\"]"},
      {"values past the cap", "{\"a\":[" + QByteArray("0,").repeated(60000) + "0]}"},
      {"nested too deep", "{\"pad\":\"" + QByteArray(multi_window::kParseInWorkerBytes, 'd') +
                              "\",\"a\":" + QByteArray(100, '[') + QByteArray(100, ']') + "}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reconnect();
    multi_window::FrameReader reader;
    reader.append(framedBody(c.body));
    Json unused;
    QString readersReason;
    ASSERT_EQ(reader.next(unused, readersReason), multi_window::FrameReader::Status::error);

    send(numberedFrame(0, false) + framedBody(c.body) + numberedFrame(2, false));
    ASSERT_TRUE(waitHeard(2));
    drainWorkers();
    EXPECT_EQ(heard(), "frame 0|closed: " + readersReason.toStdString());
  }
}

}  // namespace
