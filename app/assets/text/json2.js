// JSON for ExtendScript, which has none of its own: LumetraJSON.stringify and LumetraJSON.parse.
// parse never evaluates its input: configuration files are written by other programs.
// Where the engine has no JSON object, this one also becomes the global JSON.

var LumetraJSON = (function () {
  var ESCAPES = { '"': '\\"', "\\": "\\\\", "\b": "\\b", "\f": "\\f", "\n": "\\n", "\r": "\\r", "\t": "\\t" };

  function hex4(code) {
    var text = code.toString(16);
    while (text.length < 4) {
      text = "0" + text;
    }
    return text;
  }

  function quote(text) {
    var out = '"';
    for (var i = 0; i < text.length; i++) {
      var ch = text.charAt(i);
      var code = text.charCodeAt(i);
      if (ESCAPES.hasOwnProperty(ch)) {
        out += ESCAPES[ch];
      } else if (code < 0x20 || code === 0x2028 || code === 0x2029) {
        out += "\\u" + hex4(code);
      } else {
        out += ch;
      }
    }
    return out + '"';
  }

  function isArray(value) {
    return Object.prototype.toString.call(value) === "[object Array]";
  }

  // Gives undefined for what JSON cannot hold (functions, undefined), so containers can skip it.
  function write(value) {
    if (value === null) {
      return "null";
    }
    switch (typeof value) {
      case "string":
        return quote(value);
      case "number":
        return isFinite(value) ? String(value) : "null";
      case "boolean":
        return value ? "true" : "false";
      case "object":
        break;
      default:
        return undefined;
    }
    if (value instanceof String) {
      return quote(String(value));
    }
    if (value instanceof Number) {
      return isFinite(value) ? String(Number(value)) : "null";
    }
    if (value instanceof Boolean) {
      return value.valueOf() ? "true" : "false";
    }
    var parts = [];
    if (isArray(value)) {
      for (var i = 0; i < value.length; i++) {
        var item = write(value[i]);
        parts.push(item === undefined ? "null" : item);
      }
      return "[" + parts.join(",") + "]";
    }
    for (var key in value) {
      if (value.hasOwnProperty(key)) {
        var member = write(value[key]);
        if (member !== undefined) {
          parts.push(quote(String(key)) + ":" + member);
        }
      }
    }
    return "{" + parts.join(",") + "}";
  }

  function Parser(text) {
    this.text = String(text);
    this.pos = 0;
  }

  Parser.prototype.fail = function (what) {
    throw new Error("bad JSON at " + this.pos + ": " + what);
  };

  Parser.prototype.skipSpace = function () {
    while (this.pos < this.text.length) {
      var ch = this.text.charAt(this.pos);
      if (ch !== " " && ch !== "\t" && ch !== "\n" && ch !== "\r" && ch !== "\uFEFF") {
        break;
      }
      this.pos++;
    }
  };

  Parser.prototype.expectWord = function (word, value) {
    if (this.text.substr(this.pos, word.length) !== word) {
      this.fail("expected " + word);
    }
    this.pos += word.length;
    return value;
  };

  Parser.prototype.value = function () {
    this.skipSpace();
    var ch = this.text.charAt(this.pos);
    if (ch === "{") {
      return this.object();
    }
    if (ch === "[") {
      return this.array();
    }
    if (ch === '"') {
      return this.string();
    }
    if (ch === "t") {
      return this.expectWord("true", true);
    }
    if (ch === "f") {
      return this.expectWord("false", false);
    }
    if (ch === "n") {
      return this.expectWord("null", null);
    }
    return this.number();
  };

  Parser.prototype.number = function () {
    var match = /^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+\-]?[0-9]+)?/.exec(this.text.substr(this.pos));
    if (!match) {
      this.fail("expected a value");
    }
    this.pos += match[0].length;
    return parseFloat(match[0]);
  };

  Parser.prototype.string = function () {
    var out = "";
    this.pos++;
    while (this.pos < this.text.length) {
      var ch = this.text.charAt(this.pos++);
      if (ch === '"') {
        return out;
      }
      if (ch !== "\\") {
        if (ch.charCodeAt(0) < 0x20) {
          this.fail("control character in a string");
        }
        out += ch;
        continue;
      }
      var esc = this.text.charAt(this.pos++);
      switch (esc) {
        case '"':
        case "\\":
        case "/":
          out += esc;
          break;
        case "b":
          out += "\b";
          break;
        case "f":
          out += "\f";
          break;
        case "n":
          out += "\n";
          break;
        case "r":
          out += "\r";
          break;
        case "t":
          out += "\t";
          break;
        case "u":
          var digits = this.text.substr(this.pos, 4);
          if (!/^[0-9a-fA-F]{4}$/.test(digits)) {
            this.fail("bad \\u escape");
          }
          out += String.fromCharCode(parseInt(digits, 16));
          this.pos += 4;
          break;
        default:
          this.fail("bad escape");
      }
    }
    this.fail("unterminated string");
  };

  Parser.prototype.array = function () {
    var out = [];
    this.pos++;
    this.skipSpace();
    if (this.text.charAt(this.pos) === "]") {
      this.pos++;
      return out;
    }
    for (;;) {
      out.push(this.value());
      this.skipSpace();
      var ch = this.text.charAt(this.pos++);
      if (ch === "]") {
        return out;
      }
      if (ch !== ",") {
        this.fail("expected , or ]");
      }
    }
  };

  Parser.prototype.object = function () {
    var out = {};
    this.pos++;
    this.skipSpace();
    if (this.text.charAt(this.pos) === "}") {
      this.pos++;
      return out;
    }
    for (;;) {
      this.skipSpace();
      if (this.text.charAt(this.pos) !== '"') {
        this.fail("expected a key");
      }
      var key = this.string();
      this.skipSpace();
      if (this.text.charAt(this.pos++) !== ":") {
        this.fail("expected :");
      }
      out[key] = this.value();
      this.skipSpace();
      var ch = this.text.charAt(this.pos++);
      if (ch === "}") {
        return out;
      }
      if (ch !== ",") {
        this.fail("expected , or }");
      }
    }
  };

  return {
    stringify: function (value) {
      return write(value);
    },
    parse: function (text) {
      var parser = new Parser(text);
      var value = parser.value();
      parser.skipSpace();
      if (parser.pos !== parser.text.length) {
        parser.fail("text after the value");
      }
      return value;
    }
  };
})();

if (typeof JSON !== "object" || JSON === null) {
  JSON = LumetraJSON;
}
