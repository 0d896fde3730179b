#include <gtest/gtest.h>
#include <QtEndian>

#include "app/multi_window/frame_codec.h"

using multi_window::FrameReader;

namespace {

QByteArray rawFrame(const QByteArray& body) {
  QByteArray frame(4, Qt::Uninitialized);
  qToBigEndian(static_cast<quint32>(body.size()), frame.data());
  return frame + body;
}

QByteArray lengthOnly(quint32 length) {
  QByteArray frame(4, Qt::Uninitialized);
  qToBigEndian(length, frame.data());
  return frame;
}

}  // namespace

TEST(FrameReaderTest, ReassemblesFramesHoweverTheBytesArrive) {
  const Json first = {{"type", "call"}, {"method", "刷新"}, {"arguments", {{"windowId", 70}}}};
  const Json second = {{"type", "register"}, {"windowId", 10}};
  const QByteArray stream = multi_window::encodeFrame(first) + multi_window::encodeFrame(second);

  for (int chunk : {1, 3, 7, static_cast<int>(stream.size())}) {
    SCOPED_TRACE(chunk);
    FrameReader reader;
    std::vector<Json> got;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
      reader.append(stream.mid(at, chunk));
      Json message;
      QString error;
      FrameReader::Status status;
      while ((status = reader.next(message, error)) == FrameReader::Status::frame) got.push_back(message);
      ASSERT_EQ(status, FrameReader::Status::needMore) << error.toStdString();
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], first);
    EXPECT_EQ(got[1], second);
  }
}

namespace {
// An object of `members` keys, nested `depth` levels down inside others of one key each.
QByteArray wideObject(int members, int depth = 0) {
  QByteArray text;
  for (int i = 0; i < depth; ++i) text += "{\"n\":";
  text += '{';
  for (int i = 0; i < members; ++i) text += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":0";
  text += '}';
  for (int i = 0; i < depth; ++i) text += '}';
  return text;
}

// A list of `part` repeated until the frame body is about `bytes` long: no single object or list
// breaks its own cap, the whole message is what is too much.
QByteArray manyOf(const QByteArray& part, qsizetype bytes) {
  QByteArray text = "{\"a\":[" + part;
  while (text.size() + part.size() + 3 < bytes) text += ',' + part;
  return text + "]}";
}
}  // namespace

TEST(FrameReaderTest, RefusesFramesNoPeerShouldSend) {
  const QByteArray deep = QByteArray("{\"a\":") + QByteArray(200, '[') + QByteArray(200, ']') + "}";
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"empty frame", lengthOnly(0)},
      {"over the size limit, refused before its body arrives", lengthOnly(0x7fffffff)},
      {"not JSON", rawFrame("{not json")},
      {"a list, not an object", rawFrame("[1,2]")},
      {"a bare text", rawFrame("\"hello\"")},
      {"invalid UTF-8", rawFrame("{\"a\":\"\xff\xfe\"}")},
      {"nested too deep", rawFrame(deep)},
      // Each key of an ordered object is looked up among those before it: 150,000 of them took 21 s.
      {"an object of 150,000 members", rawFrame(wideObject(150000))},
      {"a nested object one member too big", rawFrame(wideObject(multi_window::kMaxObjectMembers + 1, 5))},
      // 4 MiB of keys in objects at the member cap: linear, but still too much for one message.
      {"4 MiB of objects at the member cap",
       rawFrame(manyOf(wideObject(multi_window::kMaxObjectMembers), multi_window::kMaxFrameBytes - 16))},
      {"4 MiB of small lists", rawFrame(manyOf("[0,0,0,0,0,0,0,0]", multi_window::kMaxFrameBytes - 16))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameReader reader;
    reader.append(c.bytes);
    Json message;
    QString error;
    EXPECT_EQ(reader.next(message, error), FrameReader::Status::error);
    EXPECT_FALSE(error.isEmpty());
  }
}

TEST(FrameReaderTest, AFrameOfManyValuesUpToTheCapPasses) {
  // Values as in a real call: each word of a prompt list is an object of four members, five values;
  // with the message and its list, the frame holds as many values as the cap allows, less three.
  const QByteArray word = R"({"id":1,"level":0,"name":"海","key":"sea"})";
  const qsizetype words = (multi_window::kMaxFrameValues - 2) / 5;
  QByteArray body = "{\"a\":[" + word;
  for (qsizetype i = 1; i < words; ++i) body += ',' + word;
  body += "]}";
  FrameReader reader;
  reader.append(rawFrame(body));
  Json message;
  QString error;
  ASSERT_EQ(reader.next(message, error), FrameReader::Status::frame) << error.toStdString();
  EXPECT_EQ(message["a"].size(), static_cast<std::size_t>(words));
}

TEST(FrameReaderTest, AnUnregisteredPeersLimitRefusesABigFrameBeforeItsBody) {
  FrameReader reader;
  reader.setMaxFrameBytes(multi_window::kMaxUnregisteredFrameBytes);
  reader.append(lengthOnly(multi_window::kMaxUnregisteredFrameBytes + 1));
  Json message;
  QString error;
  EXPECT_EQ(reader.next(message, error), FrameReader::Status::error);
  EXPECT_TRUE(error.contains(QStringLiteral("over the limit"))) << error.toStdString();

  FrameReader registered;
  registered.append(rawFrame("{\"t\":\"" + QByteArray(100000, 'x') + "\"}"));
  EXPECT_EQ(registered.next(message, error), FrameReader::Status::frame) << error.toStdString();
}

TEST(FrameReaderTest, ObjectsUpToTheMemberLimitPass) {
  FrameReader reader;
  reader.append(rawFrame(wideObject(multi_window::kMaxObjectMembers, 3)));
  Json message;
  QString error;
  ASSERT_EQ(reader.next(message, error), FrameReader::Status::frame) << error.toStdString();
  EXPECT_EQ(message["n"]["n"]["n"].size(), static_cast<std::size_t>(multi_window::kMaxObjectMembers));
}

TEST(FrameReaderTest, ModestNestingStillPasses) {
  const QByteArray nested = QByteArray("{\"a\":") + QByteArray(30, '[') + QByteArray(30, ']') + "}";
  FrameReader reader;
  reader.append(rawFrame(nested));
  Json message;
  QString error;
  EXPECT_EQ(reader.next(message, error), FrameReader::Status::frame) << error.toStdString();
}
