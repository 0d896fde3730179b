#pragma once

#include <QString>

#include "app/entity/ps/params.h"
#include "foundation/base/json.h"

// Turns the base script into one command's script text: fills the ${KEY} placeholders and vets
// the call texts that the service hands us for the script's last line.
class JsxTemplate {
 public:
  // The values a command's script sees, in fill order: Params' 16 keys, then "extra_data" and "DEBUG".
  static Json commandValues(const Params& params);
  // Replaces every "${key}" of the script by that entry's value text, in one pass over the script;
  // placeholders of other keys stay, and a value is never searched for placeholders.
  // The placeholders stand inside CDATA sections, so a "]]>" in a value is split across two sections
  // ("]]]]><![CDATA[>"): the script reads the value unchanged and the value never ends the literal.
  static QString fill(const QString& script, const Json& values);
  // A value's text made safe to stand inside one CDATA section.
  static QString cdataText(const QString& text);
  // Text as the scripts expect it: texts unchanged, reals always with a fraction ("20.0"),
  // lists as "[a, b]", an absent value as "null".
  static QString valueText(const Json& value);
  // True for a bare call of a named function, "Name()", surrounding blanks allowed. The call is
  // appended to code that runs inside Photoshop, so anything richer is refused.
  static bool isPlainCall(const QString& text);
};
