#!/usr/bin/env python3
"""Writes the order in which the linker places the functions a tool window runs until its first paint.

    start_order.py --map LINK_MAP --out ORDER_FILE WINDOW_PROFILE_DIR...

Each folder holds the callgrind outputs (run with --demangle=no) of the processes that opened one tool
window; functions of objects other than `lumetra` are left out. The link map (lld's, written with
--no-demangle) tells which input section holds each function: the linker can only move whole sections,
and a large section (a library object built without a section per function) would bring far more code
than the one function it was listed for, so such functions stay where they are.

Functions that every window ran come first, then each window's others, window by window in the order
given, so that a window's code sits together; within each part they keep their present order, which
follows the sources.
"""
import argparse
import glob
import os
import re
import sys

# The C runtime's start code, which every process runs: callgrind does not name it as the map does, and
# the map leaves out its local names.
RUNTIME_START = ["_start", "frame_dummy", "register_tm_clones"]

# A section larger than this holds more than one function (or one the size of a whole page run).
LARGEST_MOVED_SECTION = 16 * 1024

NAME_LINE = re.compile(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$")


def functions_of_lumetra(path):
    """The mangled names of the functions in the `lumetra` object of one callgrind output."""
    objects, functions, found = {}, {}, set()
    current_object = ""
    with open(path, errors="replace") as f:
        for line in f:
            m = NAME_LINE.match(line.rstrip("\n"))
            if not m:
                continue
            kind, ident, name = m.groups()
            if kind in ("ob", "cob"):
                if name is not None:
                    objects[ident] = name
                if kind == "ob":
                    current_object = objects.get(ident, "")
            else:
                if name is not None:
                    # Callgrind calls the program's entry "(below main)".
                    functions[ident] = "_start" if name == "(below main)" else name
                if kind == "fn" and current_object.endswith("/lumetra"):
                    # Callgrind marks recursion levels with a quote and a number.
                    found.add(re.sub(r"'\d+$", "", functions[ident]))
    return found


MAP_LINE = re.compile(r"^\s*([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)\s+\d+ (\s*)(.*)$")


def placed_functions(map_path):
    """Each symbol of the program's text: (address, whether it may be moved), from lld's map.

    A local name (a compiler's clone of a function, say) can stand in several objects; the linker moves
    every section holding it, so it is worth listing when one of them is small."""
    placed = {}
    section = None
    in_text = False
    with open(map_path, errors="replace") as f:
        for line in f:
            m = MAP_LINE.match(line.rstrip("\n"))
            if not m:
                continue
            address, size, indent, name = int(m.group(1), 16), int(m.group(2), 16), len(m.group(3)), m.group(4)
            if indent == 0:  # an output section
                in_text = name == ".text"
            elif not in_text:
                continue
            elif indent == 8:  # an input section: "object:(section name)"
                inner = re.search(r":\((\.text[^)]*)\)$", name)
                section = (inner.group(1) if inner else "", size)
            elif indent == 16 and section is not None:  # a symbol in it
                section_name, section_size = section
                movable = section_size <= LARGEST_MOVED_SECTION or section_name.endswith("." + name)
                first_address, any_movable = placed.get(name, (address, False))
                placed[name] = (first_address, any_movable or movable)
    return placed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--map", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("profiles", nargs="+", metavar="WINDOW_PROFILE_DIR")
    args = parser.parse_args()

    placed = placed_functions(args.map)
    if not placed:
        sys.exit(f"{args.map}: no functions of .text found; is it an lld map written with --no-demangle?")
    windows = []
    for folder in args.profiles:
        ran = set()
        for path in glob.glob(os.path.join(folder, "callgrind.*")):
            ran |= functions_of_lumetra(path)
        if not ran:
            sys.exit(f"{folder}: no profile of a lumetra process")
        windows.append(ran)

    def movable(names):
        return sorted((n for n in names if n in placed and placed[n][1]), key=lambda n: placed[n][0])

    listed = RUNTIME_START + [n for n in movable(set.intersection(*windows)) if n not in RUNTIME_START]
    seen = set(listed)
    for ran in windows:
        part = movable(ran - seen)
        listed += part
        seen |= set(part)
    with open(args.out, "w") as out:
        out.write("\n".join(listed) + "\n")
    everything = set.union(*windows)
    kept = sum(1 for n in everything if n in placed and not placed[n][1])
    unknown = sum(1 for n in everything if n not in placed and n not in RUNTIME_START)
    print(f"{args.out}: {len(listed)} functions of {len(windows)} windows; "
          f"{kept} left in place with their large sections, {unknown} not in .text")


if __name__ == "__main__":
    main()
