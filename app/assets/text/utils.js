// Helpers of the Lumetra scripts: reading the command's parameters, files, errors and the callback.
// The parameters come from LUMETRA_PARAMS in the base script; every value is CDATA text, so paths keep
// their backslashes, quotes and non-ASCII characters as the app wrote them.

// A failure the app knows by its code: -1001 no open document, -1002 no usable selection, -1003 no
// visible layer, -1999 anything else (msg shown to the user as it is).
function LumetraError(code, msg) {
  this.code = code;
  this.message = msg || "";
}

var LUMETRA_CODE_SUCCESS = 1;
var LUMETRA_CODE_NO_DOCUMENT = -1001;
var LUMETRA_CODE_NO_SELECTION = -1002;
var LUMETRA_CODE_NO_VISIBLE_LAYER = -1003;
var LUMETRA_CODE_OTHER = -1999;

// The text of one parameter; a placeholder the app did not fill reads as empty.
function lumetraParam(name) {
  if (typeof LUMETRA_PARAMS === "undefined") {
    return "";
  }
  var text = String(LUMETRA_PARAMS.child(name));
  if (text.indexOf("${") === 0 && text.charAt(text.length - 1) === "}") {
    return "";
  }
  return text;
}

// Numbers arrive as text ("20.0", "1"); "null" stands for a value the app left out.
function lumetraNumberParam(name, fallback) {
  var text = lumetraParam(name);
  if (text === "" || text === "null") {
    return fallback;
  }
  var value = parseFloat(text);
  return isNaN(value) ? fallback : value;
}

// Lists arrive as "[512.0, 512.0]"; anything unreadable gives an empty list.
function lumetraListParam(name) {
  var text = lumetraParam(name);
  if (text === "" || text === "null") {
    return [];
  }
  try {
    var value = LumetraJSON.parse(text);
    return Object.prototype.toString.call(value) === "[object Array]" ? value : [];
  } catch (e) {
    return [];
  }
}

function lumetraObjectParam(name) {
  var text = lumetraParam(name);
  try {
    var value = LumetraJSON.parse(text);
    return value !== null && typeof value === "object" ? value : {};
  } catch (e) {
    return {};
  }
}

function lumetraIsDebug() {
  var text = lumetraParam("DEBUG");
  return text !== "" && text !== "0" && text !== "false" && text !== "null";
}

function lumetraLog(text) {
  if (lumetraIsDebug()) {
    $.writeln("[lumetra] " + text);
  }
}

// output_folder normally ends with "/", but a folder without it must not glue onto the name.
function lumetraJoin(folder, name) {
  if (folder === "") {
    return name;
  }
  var last = folder.charAt(folder.length - 1);
  return last === "/" || last === "\\" ? folder + name : folder + "/" + name;
}

function lumetraOutputPath(nameParam) {
  return lumetraJoin(lumetraParam("output_folder"), lumetraParam(nameParam));
}

function lumetraWriteText(path, text) {
  var file = new File(path);
  file.encoding = "UTF-8";
  file.lineFeed = "Unix";
  if (!file.open("w")) {
    throw new LumetraError(LUMETRA_CODE_OTHER, "cannot write " + path + ": " + file.error);
  }
  var written = file.write(text);
  file.close();
  if (!written) {
    throw new LumetraError(LUMETRA_CODE_OTHER, "cannot write " + path + ": " + file.error);
  }
}

function lumetraReadText(path) {
  var file = new File(path);
  if (!file.exists) {
    throw new LumetraError(LUMETRA_CODE_OTHER, "file not found: " + path);
  }
  file.encoding = "UTF-8";
  if (!file.open("r")) {
    throw new LumetraError(LUMETRA_CODE_OTHER, "cannot read " + path + ": " + file.error);
  }
  var text = file.read();
  file.close();
  return text;
}

function lumetraReadJson(path) {
  var text = lumetraReadText(path);
  try {
    return LumetraJSON.parse(text);
  } catch (e) {
    throw new LumetraError(LUMETRA_CODE_OTHER, path + " is not valid JSON: " + e.message);
  }
}

// The app polls the callback file and reads it as soon as it exists, so the file only ever appears
// whole: written under a temporary name first, then renamed.
function lumetraWriteCallback(code, msg) {
  var name = lumetraParam("callback_file_name");
  if (name === "") {
    return;
  }
  var tag = lumetraParam("callback_tag");
  var text = LumetraJSON.stringify({ code: code, msg: msg, callback_tag: tag });
  var temp = new File(lumetraJoin(lumetraParam("output_folder"), name + "." + tag + ".tmp"));
  var target = new File(lumetraOutputPath("callback_file_name"));
  lumetraWriteText(temp.fsName, text);
  if (target.exists) {
    target.remove();
  }
  if (!temp.rename(name)) {
    // Renaming can fail on some network folders; a direct write is still better than no answer.
    temp.remove();
    lumetraWriteText(target.fsName, text);
  }
}

function lumetraErrorMessage(e) {
  var text = e && e.message ? e.message : String(e);
  if (e && e.line) {
    text += " (line " + e.line + ")";
  }
  return text;
}

// Runs one command with pixel units and no dialogs, restores the user's settings, and writes the
// callback as the very last step whatever happened.
function lumetraRunCommand(name, work) {
  var code = LUMETRA_CODE_SUCCESS;
  var msg = "";
  var units = app.preferences.rulerUnits;
  var dialogs = app.displayDialogs;
  try {
    app.preferences.rulerUnits = Units.PIXELS;
    app.displayDialogs = DialogModes.NO;
    lumetraLog(name + " in " + lumetraParam("output_folder"));
    work();
  } catch (e) {
    if (e instanceof LumetraError) {
      code = e.code;
      msg = e.message;
    } else {
      code = LUMETRA_CODE_OTHER;
      msg = name + ": " + lumetraErrorMessage(e);
    }
    lumetraLog(name + " failed: " + code + " " + msg);
  }
  try {
    app.preferences.rulerUnits = units;
    app.displayDialogs = dialogs;
  } catch (ignored) {
    // The answer matters more than restoring a preference.
  }
  lumetraWriteCallback(code, msg);
}
