#!/usr/bin/env bash
# Fails when code under app/ or foundation/ parses JSON text with one of the library's own readers.
# Those have no bounds, and the ordered objects they build look every key up among those before it,
# so one hostile message of many keys holds the UI thread for seconds. Every text goes through
# base::parseJsonWithLimits (foundation/base/json_limits.*), the one place allowed to call them.
# The product's units cannot compile a call to them in any spelling (cmake/bounded_json_only.h); this
# reads the tree without building it, and also refuses the "..."_json literal that the compiler has to
# leave to the unordered flavour.
# Usage: check_bounded_json.sh [checkout folder]   (default: the checkout holding this script)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# Static readers of the library's value types (any spelling: Json, json, ordered_json,
# nlohmann::basic_json<...>), the SAX entry point itself and the literal suffix.
pattern='\b(?:Json|json|ordered_json|basic_json\s*<[^;]*?>)\s*::\s*(?:parse|sax_parse|from_cbor|from_msgpack|from_ubjson|from_bjdata|from_bson)\b|\bsax_parse\b|"\s*_json(?:_pointer)?\b'

hits="$(find app foundation -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' -o -name '*.inl' \) \
  ! -path 'foundation/base/json_limits.cpp' -print0 |
  sort -z |
  xargs -0 -r perl -ne '
    my $code = $_;
    $code =~ s{//.*}{};  # a comment may name the library parse
    print "$ARGV:$.: $_" if $code =~ /'"$pattern"'/;
    close ARGV if eof;
  ')"

if [[ -n "$hits" ]]; then
  printf '%s\n' "$hits"
  count="$(printf '%s\n' "$hits" | wc -l)"
  echo "check_bounded_json: ${count} call(s) of an unbounded JSON parser; use base::parseJsonWithLimits," \
    "parseJsonOrDiscarded or parseJsonOrThrow (foundation/base/json_limits.h)" >&2
  echo "check_bounded_json: ${count} unbounded"
  exit 1
fi
echo "check_bounded_json: every JSON text goes through the bounded parser"
