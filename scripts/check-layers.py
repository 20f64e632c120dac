#!/usr/bin/env python3
"""Checks every project include ("dir/...") against the table of which module may use which.

A rules module may use only the modules below it; windows of a subsystem (<x>/ui) may use
their subsystem, what it may use, ui and export, and the windows of what it may use; app may
use everything and nothing may use app. Prints each offending include and exits 1; exits 0
when every include is allowed.
"""
import os
import re
import sys

RULES = {
    "db": [],
    "base": [],
    "fiscal": ["base"],
    "fiscal/emulator": ["fiscal", "base"],
    "desk": ["db", "base", "fiscal"],
    "money": ["desk", "db", "base", "fiscal"],
    "shift": ["money", "desk", "db", "base", "fiscal"],
    "trips": ["db", "base"],
    "sale": ["trips", "money", "desk", "db", "base", "fiscal"],
    "returns": ["sale", "trips", "money", "desk", "db", "base", "fiscal"],
    "payments": ["trips", "money", "desk", "db", "base", "fiscal"],
    "dispatch": ["trips", "money", "desk", "db", "base", "fiscal"],
    "reference": ["trips", "desk", "db", "base"],
    "backoffice": ["trips", "desk", "db", "base"],
    "ui": ["base"],
    "export": ["base"],
    "tools/stationdb": ["db", "base"],
}
RULES_MODULES = [m for m in RULES if m not in ("ui", "export", "tools/stationdb")]
# The desk without windows drives the rules libraries only (and emulators for its tests).
RULES["tools/desk-driver"] = RULES_MODULES
SUBSYSTEMS = ["sale", "returns", "payments", "dispatch", "reference", "backoffice", "shift",
              "trips", "money", "desk"]
for s in SUBSYSTEMS:
    RULES[s + "/ui"] = [s] + RULES[s] + ["ui", "export"]
# Windows may open the windows of the subsystems theirs may use (the return window the register
# period chooser of money/ui, every linking window the station chooser of desk/ui).
for s in SUBSYSTEMS:
    RULES[s + "/ui"] += [t + "/ui" for t in RULES[s] if t in SUBSYSTEMS]
# Test code, benchmarks and the program itself may use any module except that tests and
# benchmarks are the only ones besides app allowed to reach app.
FREE = ["app", "tests", "bench"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def module_of(path, known):
    """The longest known module folder that path lies in."""
    best = None
    for m in known:
        if path == m or path.startswith(m + "/"):
            if best is None or len(m) > len(best):
                best = m
    return best


def main(root):
    known = list(RULES) + FREE + ["tools"]
    bad = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        if rel_dir.startswith((".git", "build")) or "/build" in rel_dir:
            dirnames[:] = []
            continue
        for name in filenames:
            if not name.endswith((".h", ".cpp")):
                continue
            rel = os.path.normpath(os.path.join(rel_dir, name))
            mod = module_of(rel, known)
            if mod is None or mod in FREE:
                continue
            allowed = set(RULES.get(mod, [])) | {mod}
            with open(os.path.join(dirpath, name), encoding="utf-8") as f:
                for n, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = module_of(m.group(1), known)
                    if target is None:
                        continue  # a header next to the file, or a system-style name
                    if target == mod or target in allowed:
                        continue
                    bad.append(f"{rel}:{n}: {mod} may not use {target} ({m.group(1)})")
    for b in bad:
        print(b)
    if bad:
        print(f"{len(bad)} include(s) break the layering", file=sys.stderr)
        return 1
    print("every include follows the layering")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.getcwd()))
