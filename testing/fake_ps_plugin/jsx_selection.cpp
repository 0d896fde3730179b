#include "testing/fake_ps_plugin/jsx_selection.h"

#include <QJSEngine>
#include <QJSValue>
#include <QJSValueList>

#include "testing/fake_ps_plugin/jsx_engine.h"

namespace fake_ps_plugin {
namespace {

constexpr int kSelectionScriptOther = -1999;

// Photoshop's side of the scripts, as far as the selection commands reach it: a document with a
// width, a height, layers and a selection whose bounds throw when nothing is selected (as Photoshop's
// do), measured in UnitValues. The scripts' writes and their pixel export are recorded instead of
// done, and the callback's code and message are kept for the stand-in to write.
const char* const kFakePhotoshop = R"JS(
var fakeGlobal = this;
var fakeRun = null;
var LUMETRA_PARAMS;

function FakeUnitValue(px) {
  this.px = px;
}
FakeUnitValue.prototype.as = function (unit) {
  if (unit !== "px") {
    throw new Error("the stand-in document measures in px only, not " + unit);
  }
  return this.px;
};

var Units = { PIXELS: "px" };
var DialogModes = { NO: "no" };
var $ = { writeln: function () {} };
var app = null;

function fakeDocument(model) {
  var doc = {
    width: new FakeUnitValue(model.width),
    height: new FakeUnitValue(model.height),
    layers: [{ visible: model.visibleLayer, typename: "ArtLayer" }],
    selection: {}
  };
  Object.defineProperty(doc.selection, "bounds", {
    get: function () {
      if (model.selection === null) {
        throw new Error("no selection");
      }
      return [
        new FakeUnitValue(model.selection[0]),
        new FakeUnitValue(model.selection[1]),
        new FakeUnitValue(model.selection[2]),
        new FakeUnitValue(model.selection[3])
      ];
    }
  });
  return doc;
}

lumetraWriteText = function (path, text) {
  fakeRun.written.push([String(path), String(text)]);
};

lumetraExportCut = function (target, originPath, maskPath) {
  fakeRun.exported = {
    selection: [target.selection.left, target.selection.top, target.selection.right, target.selection.bottom],
    cut: [target.cut.left, target.cut.top, target.cut.right, target.cut.bottom],
    originPath: String(originPath),
    maskPath: String(maskPath)
  };
};

lumetraWriteCallback = function (code, msg) {
  fakeRun.code = code;
  fakeRun.msg = String(msg);
};

function fakeRunCommand(command, model, params) {
  fakeRun = { code: null, msg: "", written: [], exported: null };
  var doc = model.open ? fakeDocument(model) : null;
  app = {
    documents: doc === null ? [] : [doc],
    activeDocument: doc,
    preferences: { rulerUnits: "cm" },
    displayDialogs: "all"
  };
  LUMETRA_PARAMS = {
    child: function (name) {
      return Object.prototype.hasOwnProperty.call(params, name) ? params[name] : "";
    }
  };
  fakeGlobal[command]();
  return fakeRun;
}
)JS";

SelectionCommandRun selectionRunFailed(const QString& why) {
  SelectionCommandRun run;
  run.code = kSelectionScriptOther;
  run.msg = why;
  return run;
}

QRect rectOfEdges(const QJSValue& edges) {
  const auto at = [&edges](quint32 i) { return qRound(edges.property(i).toNumber()); };
  return QRect(at(0), at(1), at(2) - at(0), at(3) - at(1));
}

QJSValue documentModel(QJSEngine& engine, const FakeDocument& doc) {
  QJSValue model = engine.newObject();
  model.setProperty(QStringLiteral("open"), doc.open);
  model.setProperty(QStringLiteral("width"), doc.size.width());
  model.setProperty(QStringLiteral("height"), doc.size.height());
  model.setProperty(QStringLiteral("visibleLayer"), doc.visibleLayer);
  if (doc.selection.isEmpty()) {
    model.setProperty(QStringLiteral("selection"), QJSValue(QJSValue::NullValue));
  } else {
    QJSValue bounds = engine.newArray(4);
    bounds.setProperty(0, doc.selection.left());
    bounds.setProperty(1, doc.selection.top());
    bounds.setProperty(2, doc.selection.left() + doc.selection.width());
    bounds.setProperty(3, doc.selection.top() + doc.selection.height());
    model.setProperty(QStringLiteral("selection"), bounds);
  }
  return model;
}

}  // namespace

SelectionCommandRun runSelectionCommand(const QString& call, const FakeDocument& doc,
                                        const QMap<QString, QString>& params) {
  QJSEngine engine;
  QString loadError;
  if (!loadProductScripts(engine, &loadError)) return selectionRunFailed(loadError);
  const QJSValue harness = engine.evaluate(QString::fromUtf8(kFakePhotoshop), QStringLiteral("fake_photoshop.js"));
  if (harness.isError()) return selectionRunFailed(QStringLiteral("fake_photoshop.js: ") + harness.toString());

  QJSValue paramObject = engine.newObject();
  for (auto it = params.begin(); it != params.end(); ++it) paramObject.setProperty(it.key(), it.value());
  const QJSValue result = engine.globalObject()
                              .property(QStringLiteral("fakeRunCommand"))
                              .call(QJSValueList{call, documentModel(engine, doc), paramObject});
  // The commands catch every failure of their own and answer it through the callback; an exception
  // here is the harness's, or a call the scripts do not define.
  if (result.isError()) return selectionRunFailed(call + QStringLiteral(": ") + result.toString());
  const QJSValue code = result.property(QStringLiteral("code"));
  if (!code.isNumber()) return selectionRunFailed(call + QStringLiteral(" wrote no callback"));

  SelectionCommandRun run;
  run.code = code.toInt();
  run.msg = result.property(QStringLiteral("msg")).toString();
  const QJSValue written = result.property(QStringLiteral("written"));
  const quint32 count = written.property(QStringLiteral("length")).toUInt();
  for (quint32 i = 0; i < count; ++i) {
    const QJSValue entry = written.property(i);
    run.written.insert(entry.property(0).toString(), entry.property(1).toString());
  }
  const QJSValue exported = result.property(QStringLiteral("exported"));
  if (exported.isObject()) {
    run.selection = rectOfEdges(exported.property(QStringLiteral("selection")));
    run.cut = rectOfEdges(exported.property(QStringLiteral("cut")));
    run.originPath = exported.property(QStringLiteral("originPath")).toString();
    run.maskPath = exported.property(QStringLiteral("maskPath")).toString();
  }
  return run;
}

}  // namespace fake_ps_plugin
