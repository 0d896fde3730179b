#!/usr/bin/env bash
# Fails when a file under app/ or foundation/ includes a file of a higher floor, whether the include is
# written from the source root or relative to the including file. Every library sees the whole tree, so
# an include that points up can compile (the header alone, or through a library that happens to be
# linked) and would slowly tie the floors together again.
# Floors, lowest first: foundation; the GUI-free core; the window runtime (app/multi_window); the theme;
# the shared widgets; the main window's screens (app/ui) and, beside them, the tool windows (app/tool_windows);
# start-up (app/main.cpp, app/entry_page, app/routes) on top.
# Usage: check_floors.sh [checkout folder]   (default: the checkout holding this script)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

[[ -d app || -d foundation ]] || { echo "check_floors: no app/ or foundation/ under $root" >&2; exit 2; }

hits="$(find app foundation -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' -o -name '*.inl' \) \
  -print0 2>/dev/null |
  sort -z |
  xargs -0 -r perl -e '
    my $core = qr{^app/(?:utils|ai_engine|ps|grpc|photoshop|net|cloud|manager|entity|l10n|platform|plateform_adapter|event|global|assets|ai)/};
    sub floor {
      my $p = shift;
      return "foundation" if $p =~ m{^foundation/};
      return "start-up" if $p =~ m{^app/(?:main\.cpp$|entry_page/|routes/)};
      return "screen" if $p =~ m{^app/ui/};
      return "tool window" if $p =~ m{^app/tool_windows/};
      return "widgets" if $p =~ m{^app/widgets/};
      return "theme" if $p =~ m{^app/theme/};
      return "window runtime" if $p =~ m{^app/multi_window/};
      return "core" if $p =~ $core;
      return "app" if $p =~ m{^app/};
      return "";
    }
    # The file an include names, from the source root. A quoted include is looked for beside the including
    # file first, as the compiler does, so "../../ui/index/index_bloc.h" is judged by the file it reaches.
    sub resolve {
      my ($file, $quote, $path) = @_;
      return $path if $quote eq "<";
      (my $dir = $file) =~ s{[^/]*$}{};
      return $path if !-e "$dir$path" && $path =~ m{^(?:app|foundation)/};
      my @parts;
      for my $part (split m{/+}, "$dir$path") {
        next if $part eq "." || $part eq "";
        if ($part eq "..") { return "" unless @parts; pop @parts; next; }
        push @parts, $part;
      }
      return join "/", @parts;
    }
    # What each floor may include besides itself, and why the rest is refused.
    my %may = (
      "foundation"     => [[], "foundation knows nothing of the app"],
      "core"           => [["foundation"], "the GUI-free core includes no runtime, theme, widget, screen or tool window"],
      "window runtime" => [["foundation", "core"], "the window runtime knows no theme, widget, screen or tool window"],
      "theme"          => [["foundation", "core"], "the theme sits below the widgets and knows no window"],
      "widgets"        => [["foundation", "core", "window runtime", "theme"], "the shared widgets know no screen or tool window"],
      "screen"         => [["foundation", "core", "window runtime", "theme", "widgets"], "a main-window screen includes no tool window and no start-up"],
      "tool window"    => [["foundation", "core", "window runtime", "theme", "widgets"], "a tool window includes no screen (they stand side by side) and no start-up"],
      "start-up"       => [["foundation", "core", "window runtime", "theme", "widgets", "screen", "tool window", "app"], ""],
      "app"            => [["foundation", "core", "window runtime", "theme", "widgets"], "an app file outside the floors includes only the lower floors"],
    );
    for my $f (@ARGV) {
      my $from = floor($f);
      next unless $from;
      open my $h, "<", $f or next;
      my $in_comment = 0;
      while (my $line = <$h>) {
        # An include inside a block comment is not one.
        if ($in_comment) { $in_comment = 0 if $line =~ s{^.*?\*/}{}; next if $in_comment; }
        $line =~ s{/\*.*?\*/}{}g;
        $in_comment = 1 if $line =~ s{/\*.*}{};
        next unless $line =~ m{^\s*#\s*include\s*([<"])([^">]+)[">]};
        my $to = floor(resolve($f, $1, $2));
        next if !$to || $to eq $from;
        my ($allowed, $rule) = @{$may{$from}};
        next if grep { $_ eq $to } @$allowed;
        chomp(my $text = $line);
        $text =~ s/^\s+//;
        print "$f:$.: $text: $from includes $to ($rule)\n";
      }
      close $h;
    }
  ')"

if [[ -n "$hits" ]]; then
  printf '%s\n' "$hits"
  count="$(printf '%s\n' "$hits" | wc -l)"
  echo "check_floors: ${count} include(s) point to a higher floor; move the shared part down or the file up" >&2
  echo "check_floors: ${count} upward"
  exit 1
fi
echo "check_floors: every include points down"
