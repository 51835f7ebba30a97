#!/usr/bin/env python3
"""Writes a set of perturbed models from one mesh file, and a batch list of them.

    perturb_models.py MESH COUNT OUTDIR [--value 10] [--spread 1] [--seed 1]

Every ground cell whose resistivity is VALUE ohm-m (in the example mesh: the conductive
block) gets in each model one resistivity drawn log-uniformly from VALUE / 10**SPREAD to
VALUE * 10**SPREAD. The models are written as OUTDIR/<mesh name>_0001.msh ...; OUTDIR/models.txt
lists them, one a line, for `quarvel-calc --batch OUTDIR/models.txt --out DIR`. Everything
else of the mesh file (periods, sizes, other cells, elevation, sites) is copied as it stands.
The same seed gives the same models.
"""

import argparse
import os
import random
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mesh", help="the mesh file to start from")
    parser.add_argument("count", type=int, help="number of models to write")
    parser.add_argument("outdir", help="folder for the models and models.txt")
    parser.add_argument("--value", type=float, default=10.0,
                        help="resistivity of the cells to vary, ohm-m (default 10)")
    parser.add_argument("--spread", type=float, default=1.0,
                        help="decades the resistivity may move up or down (default 1)")
    parser.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    args = parser.parse_args()
    if args.count < 1:
        parser.error("COUNT must be at least 1")

    with open(args.mesh, "rb") as f:
        lines = f.read().decode("latin-1").splitlines(keepends=True)

    # The resistivity table's tokens: after the four counts, the periods, the row heights
    # and the column widths come (ndz - lvatm) rows of (ndy + 1) resistivities.
    tokens = [(i, j) for i, line in enumerate(lines) for j, _ in enumerate(line.split())]
    words = [lines[i].split()[j] for i, j in tokens]
    try:
        nfreq, ndz, ndy, lvatm = (int(w) for w in words[:4])
    except ValueError:
        sys.exit(f"{args.mesh}: the first line must hold four counts")
    first = 4 + nfreq + ndz + ndy
    last = first + (ndz - lvatm) * (ndy + 1)
    if nfreq < 0 or lvatm < 0 or lvatm > ndz or last > len(words):
        sys.exit(f"{args.mesh}: the counts do not fit the file")
    varied = [t for t in range(first, last) if float(words[t]) == args.value]
    if not varied:
        sys.exit(f"{args.mesh}: no ground cell of {args.value:g} ohm-m to vary")

    os.makedirs(args.outdir, exist_ok=True)
    stem = os.path.splitext(os.path.basename(args.mesh))[0]
    rng = random.Random(args.seed)
    names = []
    for n in range(1, args.count + 1):
        rho = args.value * 10 ** rng.uniform(-args.spread, args.spread)
        changed = {tokens[t] for t in varied}
        out = []
        for i, line in enumerate(lines):
            fields = line.split()
            if not any((i, j) in changed for j in range(len(fields))):
                out.append(line)
                continue
            ending = line[len(line.rstrip("\r\n")):]
            fields = [f"{rho:.4g}" if (i, j) in changed else w for j, w in enumerate(fields)]
            out.append(" ".join(fields) + ending)
        name = f"{stem}_{n:04d}.msh"
        with open(os.path.join(args.outdir, name), "wb") as f:
            f.write("".join(out).encode("latin-1"))
        names.append(name)
    with open(os.path.join(args.outdir, "models.txt"), "w") as f:
        f.write("".join(name + "\n" for name in names))
    print(f"wrote {len(names)} models and {os.path.join(args.outdir, 'models.txt')}")


if __name__ == "__main__":
    main()
