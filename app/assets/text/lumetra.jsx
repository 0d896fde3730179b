// The Photoshop side of Lumetra's commands: the selection's geometry, its pictures and placing a result.
// Units are pixels throughout (lumetraRunCommand switches the ruler to pixels).
//
// Geometry: the cut is the selection's bounds grown by "padding" on each side and clipped to the document,
// so the AI sees some context around the selection; the mask marks the selection inside the cut. A result
// goes back over the cut.

function lumetraActiveDocument() {
  if (app.documents.length === 0) {
    throw new LumetraError(LUMETRA_CODE_NO_DOCUMENT, "");
  }
  return app.activeDocument;
}

function lumetraPx(value) {
  return Math.round(Number(value.as("px")));
}

function lumetraDocSize(doc) {
  return { width: lumetraPx(doc.width), height: lumetraPx(doc.height) };
}

function lumetraRect(left, top, right, bottom) {
  return { left: left, top: top, right: right, bottom: bottom, width: right - left, height: bottom - top };
}

function lumetraClip(rect, size) {
  return lumetraRect(
    Math.max(0, rect.left),
    Math.max(0, rect.top),
    Math.min(size.width, rect.right),
    Math.min(size.height, rect.bottom)
  );
}

// The selection's bounds inside the document; no selection, or one wholly outside, is no target.
function lumetraSelectionRect(doc) {
  var bounds;
  try {
    bounds = doc.selection.bounds;
  } catch (e) {
    throw new LumetraError(LUMETRA_CODE_NO_SELECTION, "");
  }
  var rect = lumetraClip(
    lumetraRect(lumetraPx(bounds[0]), lumetraPx(bounds[1]), lumetraPx(bounds[2]), lumetraPx(bounds[3])),
    lumetraDocSize(doc)
  );
  if (rect.width <= 0 || rect.height <= 0) {
    throw new LumetraError(LUMETRA_CODE_NO_SELECTION, "");
  }
  return rect;
}

function lumetraHasVisibleLayer(container) {
  for (var i = 0; i < container.layers.length; i++) {
    var layer = container.layers[i];
    if (!layer.visible) {
      continue;
    }
    if (layer.typename !== "LayerSet" || lumetraHasVisibleLayer(layer)) {
      return true;
    }
  }
  return false;
}

// The document, its selection and the cut around it, after the checks every selection command makes.
function lumetraSelectionTarget() {
  var doc = lumetraActiveDocument();
  var selection = lumetraSelectionRect(doc);
  if (!lumetraHasVisibleLayer(doc)) {
    throw new LumetraError(LUMETRA_CODE_NO_VISIBLE_LAYER, "");
  }
  var grow = Math.max(0, Math.round(lumetraNumberParam("padding", 0)));
  var cut = lumetraClip(
    lumetraRect(selection.left - grow, selection.top - grow, selection.right + grow, selection.bottom + grow),
    lumetraDocSize(doc)
  );
  return { doc: doc, selection: selection, cut: cut };
}

// The configuration record the app reads back (keys in the app's order).
function lumetraBuildConfig(target) {
  var doc = lumetraDocSize(target.doc);
  var sel = target.selection;
  var cut = target.cut;
  var follow = lumetraNumberParam("is_follow_size", 0) !== 0;
  var ai = lumetraListParam("input_size");
  if (follow || ai.length < 2 || !(Number(ai[0]) > 0) || !(Number(ai[1]) > 0)) {
    ai = [cut.width, cut.height];
  }
  var aiWidth = Number(ai[0]);
  var aiHeight = Number(ai[1]);
  var zoomX = aiWidth / cut.width;
  var zoomY = aiHeight / cut.height;

  var config = {};
  config.type = lumetraParam("type");
  config.sizeType = follow ? "follow" : "fixed";
  config.padding = lumetraNumberParam("padding", 0);
  config.zoom = zoomX;
  config.bounds = [sel.left, sel.top, sel.right, sel.bottom];
  config.doc_size = [doc.width, doc.height];
  config.size = [sel.width, sel.height];
  config.size_ai = [aiWidth, aiHeight];
  config.size_expend = [0, 0];
  config.size_expend_ori = [cut.width, cut.height];
  config.size_final = [cut.width, cut.height];
  config.pos_ui = [cut.left, cut.top];
  config.pos_ui_size = [cut.width, cut.height];
  config.pos_center = [(sel.left + sel.right) / 2, (sel.top + sel.bottom) / 2];
  config.pos_lt = [cut.left, cut.top];
  config.pos_rb = [cut.right, cut.bottom];
  config.pos_lt_ai = [(sel.left - cut.left) * zoomX, (sel.top - cut.top) * zoomY];
  config.pos_rb_ai = [(sel.right - cut.left) * zoomX, (sel.bottom - cut.top) * zoomY];
  config.pos_lt_final = [cut.left, cut.top];
  config.pos_rb_final = [cut.right, cut.bottom];
  config.extra_data = lumetraObjectParam("extra_data");
  return config;
}

function lumetraSolid(red, green, blue) {
  var color = new SolidColor();
  color.rgb.red = red;
  color.rgb.green = green;
  color.rgb.blue = blue;
  return color;
}

// PNG and JPEG take 8-bit RGB only; a CMYK, Lab or 16-bit document is converted in the copy.
function lumetraMakeSavable(doc) {
  if (doc.mode !== DocumentMode.RGB) {
    doc.changeMode(ChangeMode.RGB);
  }
  if (doc.bitsPerChannel !== BitsPerChannelType.EIGHT) {
    doc.bitsPerChannel = BitsPerChannelType.EIGHT;
  }
}

// A merged duplicate of a document with a background is already flat, and Photoshop does not offer
// "Flatten Image" for a flat image.
function lumetraFlatten(doc) {
  var only = doc.layers.length === 1 ? doc.layers[0] : null;
  if (only !== null && only.typename === "ArtLayer" && only.isBackgroundLayer) {
    return;
  }
  doc.flatten();
}

// Saves the cut's visible pixels as PNG and the selection's shape inside it as a black-and-white JPEG.
// Works on a merged duplicate, so the user's document keeps its layers, selection and history.
function lumetraExportCut(target, originPath, maskPath) {
  var doc = target.doc;
  var cut = target.cut;
  var maskChannel = doc.channels.add();
  maskChannel.name = "lumetra_selection";
  var copy = null;
  try {
    doc.selection.store(maskChannel, SelectionType.REPLACE);
    doc.activeChannels = doc.componentChannels;
    copy = doc.duplicate("lumetra_cut", true);
    copy.crop([cut.left, cut.top, cut.right, cut.bottom]);
    lumetraMakeSavable(copy);
    lumetraFlatten(copy);

    var png = new PNGSaveOptions();
    png.interlaced = false;
    copy.saveAs(new File(originPath), png, true, Extension.LOWERCASE);

    var shape = copy.channels.getByName("lumetra_selection");
    copy.selection.selectAll();
    copy.selection.fill(lumetraSolid(0, 0, 0));
    copy.selection.load(shape, SelectionType.REPLACE);
    copy.selection.fill(lumetraSolid(255, 255, 255));
    copy.selection.deselect();
    shape.remove();

    var jpg = new JPEGSaveOptions();
    jpg.quality = 12;
    jpg.embedColorProfile = false;
    copy.saveAs(new File(maskPath), jpg, true, Extension.LOWERCASE);
  } finally {
    if (copy !== null) {
      copy.close(SaveOptions.DONOTSAVECHANGES);
    }
    app.activeDocument = doc;
    maskChannel.remove();
  }
}

// The selection script may write numbers as texts; anything else that is not a finite number is null.
function lumetraNumber(value) {
  if (typeof value === "number") {
    return isFinite(value) ? value : null;
  }
  if (typeof value !== "string" || !/^\s*-?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$/.test(value)) {
    return null;
  }
  var number = Number(value);
  return isFinite(number) ? number : null;
}

// Two finite numbers under `key`, as {x, y}; anything else is null.
function lumetraPoint(config, key) {
  var value = config !== null && typeof config === "object" ? config[key] : null;
  if (Object.prototype.toString.call(value) !== "[object Array]" || value.length !== 2) {
    return null;
  }
  var x = lumetraNumber(value[0]);
  var y = lumetraNumber(value[1]);
  return x === null || y === null ? null : { x: x, y: y };
}

// Where a result goes, in document pixels: over the cut ("pos_lt_final" to "pos_rb_final"). After a
// canvas extension, over the extended canvas instead: "size_expend" is its size and "extra_data"
// "offset" how far its centre lies from the cut's centre, both in document pixels (the window maps its
// frame into the document; "scale" and "anchor" describe the window's editor and do not move it).
// A "size_expend" of [0, 0], as the selection script writes it, means no extension. null when the
// record does not say where.
function lumetraPlacement(config) {
  var lt = lumetraPoint(config, "pos_lt_final");
  var rb = lumetraPoint(config, "pos_rb_final");
  if (lt === null || rb === null || !(rb.x > lt.x) || !(rb.y > lt.y)) {
    return null;
  }
  var rect = lumetraRect(lt.x, lt.y, rb.x, rb.y);
  // Records written by the window itself hold an empty list where nothing was extended.
  var noExtension =
    Object.prototype.toString.call(config.size_expend) === "[object Array]" && config.size_expend.length === 0;
  if (config.size_expend !== undefined && !noExtension) {
    var expend = lumetraPoint(config, "size_expend");
    if (expend === null) {
      return null;
    }
    if (expend.x !== 0 || expend.y !== 0) {
      var offset = lumetraPoint(config.extra_data, "offset");
      if (offset === null || !(expend.x > 0) || !(expend.y > 0)) {
        return null;
      }
      var centreX = (lt.x + rb.x) / 2 + offset.x;
      var centreY = (lt.y + rb.y) / 2 + offset.y;
      rect = lumetraRect(
        centreX - expend.x / 2,
        centreY - expend.y / 2,
        centreX + expend.x / 2,
        centreY + expend.y / 2
      );
    }
  }
  rect = lumetraRect(Math.round(rect.left), Math.round(rect.top), Math.round(rect.right), Math.round(rect.bottom));
  return rect.width > 0 && rect.height > 0 ? rect : null;
}

// Places the picture as a new layer named after the generation, stretched over the placement.
function lumetraPlaceImage(doc, imagePath, rect) {
  var file = new File(imagePath);
  if (!file.exists) {
    throw new LumetraError(LUMETRA_CODE_OTHER, "cannot open the picture " + imagePath + ": not found");
  }
  var source;
  try {
    source = app.open(file);
  } catch (e) {
    throw new LumetraError(LUMETRA_CODE_OTHER, "cannot open the picture " + imagePath + ": " + lumetraErrorMessage(e));
  }
  try {
    source.selection.selectAll();
    source.selection.copy(source.layers.length > 1);
  } finally {
    source.close(SaveOptions.DONOTSAVECHANGES);
  }
  app.activeDocument = doc;
  doc.selection.select([
    [rect.left, rect.top],
    [rect.right, rect.top],
    [rect.right, rect.bottom],
    [rect.left, rect.bottom]
  ]);
  var layer = doc.paste();
  doc.selection.deselect();
  var pid = lumetraParam("pid");
  layer.name = pid === "" ? "Lumetra" : "Lumetra " + pid;
  var bounds = layer.bounds;
  var width = lumetraPx(bounds[2]) - lumetraPx(bounds[0]);
  var height = lumetraPx(bounds[3]) - lumetraPx(bounds[1]);
  if (width > 0 && height > 0 && (width !== rect.width || height !== rect.height)) {
    layer.resize((rect.width / width) * 100, (rect.height / height) * 100, AnchorPosition.TOPLEFT);
  }
  bounds = layer.bounds;
  layer.translate(rect.left - lumetraPx(bounds[0]), rect.top - lumetraPx(bounds[1]));
  return layer;
}

function lumetraGetConfig() {
  var config = lumetraBuildConfig(lumetraSelectionTarget());
  lumetraWriteText(lumetraOutputPath("config_file_name"), LumetraJSON.stringify(config));
}

function lumetraGetImage() {
  lumetraExportCut(lumetraSelectionTarget(), lumetraOutputPath("origin_file_name"), lumetraOutputPath("mask_file_name"));
}

function lumetraPushImage() {
  var doc = lumetraActiveDocument();
  var imagePath = lumetraOutputPath("ai_file_name");
  if (!new File(imagePath).exists) {
    throw new LumetraError(LUMETRA_CODE_OTHER, "cannot open the picture " + imagePath + ": not found");
  }
  var configPath = lumetraOutputPath("config_file_name");
  var config = lumetraReadJson(configPath);
  var rect = config !== null && typeof config === "object" ? lumetraPlacement(config) : null;
  if (rect === null) {
    throw new LumetraError(LUMETRA_CODE_OTHER, configPath + " says nowhere to place the picture");
  }
  lumetraPlaceImage(doc, imagePath, rect);
}
