#!/usr/bin/env python3
"""The add-in's layers: platform, shell (addin), dialogs, the four families, the module's top.

Fails when a folder's code includes a folder its layer may not use (a family another family,
the shell or the dialogs a family), or when folders include each other in a cycle. Test code
sits above every layer and is not checked.
"""
import os
import re
import sys

FAMILIES = {"counttools", "textcleaner", "duplicatecleaner", "dataorganizer"}
# What each folder may include besides itself; "platform" stands for every platform folder.
MAY_USE = {
    "platform": {"platform"},
    "resources": set(),
    "addin": {"platform", "resources"},
    "dialogs": {"platform", "addin"},
    "module": {"platform", "addin", "dialogs"} | FAMILIES,
    "host": {"platform"},
}
for family in FAMILIES:
    MAY_USE[family] = {"platform", "addin", "dialogs"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def folder_of(path):
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    return parts[0] if len(parts) > 1 else None


def layer_of(folder):
    return "platform" if folder.startswith("platform/") else folder


def is_test_code(name):
    return "_test" in name or "test_support" in name or "test_fixture" in name


def include_graph(root):
    edges = {}
    for top in list(MAY_USE) + ["platform"]:
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".cpp", ".h")) or is_test_code(name):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                here = folder_of(path)
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    for inc in INCLUDE.findall(f.read()):
                        there = folder_of(inc)
                        if there and there != here and os.path.exists(os.path.join(root, inc)):
                            edges.setdefault(here, {}).setdefault(there, path)
    return edges


def find_cycle(edges):
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in edges.get(node, {}):
            if state.get(nxt) == "open":
                return trail[trail.index(nxt):] + [nxt] if nxt in trail else [node, nxt]
            if nxt not in state:
                found = visit(nxt, trail + [nxt])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    edges = include_graph(root)
    faults = []
    for here, targets in sorted(edges.items()):
        allowed = MAY_USE.get(layer_of(here), set())
        for there, path in sorted(targets.items()):
            if layer_of(there) not in allowed:
                faults.append(f"{path} includes {there}/, which the {here}/ layer may not use")
    cycle = find_cycle(edges)
    if cycle:
        faults.append("folders include each other: " + " -> ".join(cycle))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
