#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that every include under src/ points down the rooms.

Each room is a library declared with cdplayer_room() in a CMakeLists.txt under src/,
with its SOURCES and the rooms it USES; an OBJECT or MODULE library declared beside it is
a part of the same room, built apart. A file may include headers of its own room and
of the rooms it uses, directly or through them, and nothing else; every source file
under src/ but main.cpp belongs to exactly one room.
"""
import pathlib
import re
import sys

src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2] / "src").resolve()
room_call = re.compile(r"cdplayer_room\(\s*(\w+)(.*?)\)", re.S)
# A part of a room built apart from its library (a module the program loads): its sources belong
# to the room declared in the same CMakeLists.txt.
part_call = re.compile(r"add_library\(\s*(\w+)\s+(?:OBJECT|MODULE)\s(.*?)\)", re.S)
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

owner = {}  # source file (relative to src) -> room
uses = {}   # room -> rooms it names in USES
for cmake in src.rglob("CMakeLists.txt"):
    folder = cmake.parent
    text = cmake.read_text()
    for name, body in room_call.findall(text):
        words = body.split()
        section = None
        uses[name] = []
        for word in words:
            if word in ("SOURCES", "USES"):
                section = word
            elif section == "SOURCES":
                path = (folder / word).resolve().relative_to(src).as_posix()
                if path in owner:
                    sys.exit(f"{path} is in both {owner[path]} and {name}")
                owner[path] = name
            elif section == "USES":
                uses[name].append(word)
    rooms_here = [name for name, _ in room_call.findall(text)]
    for part, body in part_call.findall(text):
        if len(rooms_here) != 1:
            sys.exit(f"{cmake}: {part} is built apart, but not beside exactly one room")
        for word in body.split():
            if word.endswith((".cpp", ".h")):
                path = (folder / word).resolve().relative_to(src).as_posix()
                if owner.get(path, rooms_here[0]) != rooms_here[0]:
                    sys.exit(f"{path} is in both {owner[path]} and {rooms_here[0]}")
                owner[path] = rooms_here[0]


def reachable(room):
    seen, todo = set(), [room]
    while todo:
        r = todo.pop()
        if r in seen:
            continue
        seen.add(r)
        todo += [u for u in uses.get(r, []) if u in uses]
    return seen


faults = []
for path in sorted(src.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    rel = path.relative_to(src).as_posix()
    if rel == "main.cpp":
        continue
    room = owner.get(rel)
    if room is None:
        faults.append(f"{rel}: in no room's SOURCES")
        continue
    allowed = reachable(room)
    for header in include.findall(path.read_text()):
        target = owner.get(header)
        if target is None:
            if (src / header).exists():
                faults.append(f"{rel}: includes {header}, which is in no room")
            continue
        if target not in allowed:
            faults.append(f"{rel} ({room}) includes {header} ({target}), which {room} does not use")

for fault in faults:
    print(fault)
print(f"{len(owner)} files in {len(uses)} rooms; {len(faults)} includes or files out of place")
sys.exit(1 if faults else 0)
