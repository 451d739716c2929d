#!/usr/bin/env python3
"""A developer's home folder for the developer cleanup benchmark.

make-dev-home.py DEST [--projects N] [--files F] [--seed S]

Builds N projects (default 2,000) under DEST/code/<group>/<project>, cycling through the five
kinds of generated folder (node_modules beside package.json, target beside Cargo.toml, .venv with
pyvenv.cfg, .build beside Package.swift, .next beside package.json), and F files in all (default
500,000): each project gets a few source files and a nested generated folder holding most of its
share; a tenth of the files live outside any project (documents, a .git folder, a cache). Every
non-empty file holds 1..2,048 bytes, so it allocates one block. Some node_modules hard-link a file
of a shared store, as pnpm does, and some projects carry a symbolic link. Deterministic for a seed.
Prints a one-line summary.
"""
import argparse
import os
import random

KINDS = [
    ("node_modules", "package.json", False),
    ("target", "Cargo.toml", False),
    (".venv", None, True),
    (".build", "Package.swift", False),
    (".next", "package.json", False),
]


def write(path, rnd, blob):
    with open(path, "wb") as f:
        f.write(blob[: rnd.randint(1, 2048)])


def fill(folder, count, rnd, blob, width=12):
    """Spreads `count` files over nested folders below `folder` (width files a folder)."""
    made = 0
    stack = [folder]
    index = 0
    while made < count:
        parent = stack[rnd.randrange(len(stack))]
        if rnd.random() < 0.3 and len(stack) < count:
            child = os.path.join(parent, f"d{index}")
            index += 1
            os.makedirs(child, exist_ok=True)
            stack.append(child)
            continue
        for _ in range(min(width, count - made)):
            write(os.path.join(parent, f"f{made}.js"), rnd, blob)
            made += 1
    return made


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dest")
    ap.add_argument("--projects", type=int, default=2000)
    ap.add_argument("--files", type=int, default=500_000)
    ap.add_argument("--seed", type=int, default=11)
    a = ap.parse_args()
    rnd = random.Random(a.seed)
    blob = os.urandom(2048)
    os.makedirs(a.dest, exist_ok=True)
    files = 0

    outside = a.files // 10
    for name, share in (("Documents", outside // 2), ("code/tools/.git/objects", outside // 4),
                        (".cache/pip", outside - outside // 2 - outside // 4)):
        folder = os.path.join(a.dest, name)
        os.makedirs(folder, exist_ok=True)
        files += fill(folder, share, rnd, blob)

    store = os.path.join(a.dest, ".local/share/pnpm/store")
    os.makedirs(store, exist_ok=True)
    shared = []
    for index in range(50):
        path = os.path.join(store, f"s{index}.js")
        write(path, rnd, blob)
        shared.append(path)
    files += len(shared)

    per_project, remainder = divmod(a.files - files, a.projects)
    found = {}
    for index in range(a.projects):
        kind = KINDS[index % len(KINDS)]
        name, manifest, inside = kind
        project = os.path.join(a.dest, "code", f"g{index % 40}", f"p{index}")
        share = per_project + (1 if index < remainder else 0)
        sources = max(1, share // 10)
        src = os.path.join(project, "src")
        os.makedirs(src, exist_ok=True)
        if manifest:
            write(os.path.join(project, manifest), rnd, blob)
        made = fill(src, sources - (1 if manifest else 0), rnd, blob) + (1 if manifest else 0)
        generated = os.path.join(project, name)
        os.makedirs(generated, exist_ok=True)
        if inside:
            write(os.path.join(generated, "pyvenv.cfg"), rnd, blob)
            made += 1
        links = 0
        if name == "node_modules" and index % 3 == 0:
            for link in range(5):
                os.link(shared[(index + link) % len(shared)], os.path.join(generated, f"linked{link}.js"))
            links = 5
        if index % 7 == 0:
            os.symlink(src, os.path.join(generated, "src-link"))
        made += links + fill(generated, share - made - links, rnd, blob)
        found[name] = found.get(name, 0) + 1
        files += made
    print(f"projects={a.projects} files={files} " + " ".join(f"{k}={v}" for k, v in sorted(found.items())))


if __name__ == "__main__":
    main()
