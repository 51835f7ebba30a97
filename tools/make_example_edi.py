#!/usr/bin/env python3
"""Writes examples/edi: observed data of the example model's five sites as SEG EDI files, for
trying the EDI import, the error bars and the misfit.

The data are synthetic. They are computed (quarvel-calc --mode both) from a variant of
examples/example.msh whose conductive block is twice as conductive (5 ohm-m instead of 10),
so that the example model fits the sites beside the block and not those above it.
Each impedance element gets complex Gaussian noise (a fixed seed) of a fraction of its
magnitude that grows as field data do: 3 % at the shortest period, more towards the longest,
and a bump in the dead band around 1 s; the file gives the variance of that noise
(VAR = 2 s^2 for a standard error s of each part), so a model that fitted perfectly would
give an RMS misfit near 1. Zxx and Zyy hold noise only. Frequencies are
listed descending, as most writers do.

Run from the source tree after a build: tools/make_example_edi.py [path/to/quarvel-calc]
"""

import cmath
import csv
import io
import math
import os
import random
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
EXAMPLE = os.path.join(ROOT, "examples", "example.msh")
OUT = os.path.join(ROOT, "examples", "edi")

def noise(period_s):
    """Standard error of each part of Z as a fraction of |Z| at a period."""
    decades = math.log10(period_s) + 2.0  # 0 at 0.01 s, 4 at 100 s
    return 0.03 + 0.02 * decades + 0.06 * math.exp(-(math.log10(period_s) ** 2) / 0.08)


SEED = 20240


def true_model(text):
    """The example mesh file with the block of 5 ohm-m."""
    lines = text.splitlines()
    out = []
    for line in lines:
        values = line.split()
        if len(values) == 21 and values[7:14] == ["10"] * 7:
            values = values[:7] + ["5"] * 7 + values[14:]
            line = " ".join(values)
        out.append(line)
    return "\r\n".join(out) + "\r\n"


def sites_of(text):
    tokens = text.split()
    nfreq, ndz, ndy, lvatm = (int(t) for t in tokens[:4])
    at = 4 + nfreq + ndz + ndy + (ndz - lvatm) * (ndy + 1) + 1  # after the elevation
    nsite = int(tokens[at])
    nodes = [int(t) for t in tokens[at + 1:at + 1 + nsite]]
    names = tokens[at + 1 + nsite:at + 1 + 2 * nsite]
    return list(zip(nodes, names))


def e(value):
    return "%14.6E" % value


def block(name, values, per_line=5):
    rows = [">%s ROT=ZROT //%d" % (name, len(values))]
    for i in range(0, len(values), per_line):
        rows.append("".join(e(v) for v in values[i:i + per_line]))
    return rows


def edi_text(name, position_m, periods, te, tm, rng):
    freqs = [1.0 / t for t in periods]
    order = sorted(range(len(periods)), key=lambda i: -freqs[i])
    z = {k: [] for k in ("XX", "XY", "YX", "YY")}
    var = {k: [] for k in z}
    for i in order:
        t = periods[i]
        zxy = math.sqrt(te[i][0] / (0.2 * t)) * cmath.exp(1j * math.radians(te[i][1]))
        zyx = math.sqrt(tm[i][0] / (0.2 * t)) * cmath.exp(1j * math.radians(tm[i][1] - 180.0))
        scale = 0.5 * (abs(zxy) + abs(zyx))
        for key, true in (("XX", 0j), ("XY", zxy), ("YX", zyx), ("YY", 0j)):
            s = noise(t) * (abs(true) if true != 0 else 0.05 * scale)
            z[key].append(true + complex(rng.gauss(0, s), rng.gauss(0, s)))
            var[key].append(2 * s * s)
    lines = [
        ">HEAD",
        '  DATAID="%s"' % name,
        '  ACQBY="Quarvel example"',
        '  FILEBY="tools/make_example_edi.py"',
        "  ACQDATE=01/01/24",
        "  ELEV=800.0",
        '  STDVERS="SEG 1.0"',
        "  EMPTY=1.0E+32",
        "",
        ">INFO",
        "  MAXINFO=999",
        "  Synthetic data of the example model's site %s, %.0f m along the profile:" %
        (name, position_m),
        "  a variant of the model with noise on Z; see tools/make_example_edi.py.",
        "",
        ">=DEFINEMEAS",
        "  MAXCHAN=5",
        "  REFTYPE=CART",
        "  REFELEV=800.0",
        ">HMEAS ID=1.001 CHTYPE=HX X=0.0 Y=%.1f Z=0.0 AZM=0.0" % position_m,
        ">HMEAS ID=2.001 CHTYPE=HY X=0.0 Y=%.1f Z=0.0 AZM=90.0" % position_m,
        ">EMEAS ID=4.001 CHTYPE=EX X=-50.0 Y=%.1f Z=0.0 X2=50.0 Y2=%.1f" % (position_m, position_m),
        ">EMEAS ID=5.001 CHTYPE=EY X=0.0 Y=%.1f Z=0.0 X2=0.0 Y2=%.1f" %
        (position_m - 50, position_m + 50),
        "",
        ">=MTSECT",
        '  SECTID="%s"' % name,
        "  NFREQ=%d" % len(periods),
        "  HX=1.001",
        "  HY=2.001",
        "  EX=4.001",
        "  EY=5.001",
        "",
        ">FREQ ORDER=DEC //%d" % len(periods),
    ]
    for i in range(0, len(order), 5):
        lines.append("".join(e(freqs[j]) for j in order[i:i + 5]))
    lines += block("ZROT", [0.0] * len(order))
    lines[-1 - (len(order) + 4) // 5] = ">ZROT //%d" % len(order)
    for key in ("XX", "XY", "YX", "YY"):
        lines += block("Z%sR" % key, [v.real for v in z[key]])
        lines += block("Z%sI" % key, [v.imag for v in z[key]])
        lines += block("Z%s.VAR" % key, var[key])
    lines += [">END", ""]
    return "\n".join(lines)


def main():
    calc = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release", "cli",
                                                              "quarvel-calc")
    with open(EXAMPLE, newline="") as f:
        text = f.read()
    sites = sites_of(text)
    widths = [float(w) for w in text.split()[4 + 13 + 20:4 + 13 + 40]]
    with tempfile.TemporaryDirectory() as scratch:
        model = os.path.join(scratch, "true.msh")
        table = os.path.join(scratch, "true.csv")
        with open(model, "w", newline="") as f:
            f.write(true_model(text))
        subprocess.run([calc, "--mode", "both", "--csv", table, model], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(table) as f:
            rows = list(csv.DictReader(f))
    os.makedirs(OUT, exist_ok=True)
    rng = random.Random(SEED)
    for node, name in sites:
        mine = [r for r in rows if int(r["node"]) == node]
        periods = [float(r["period_s"]) for r in mine]
        te = [(float(r["rhoa_ohm_m_te"]), float(r["phase_deg_te"])) for r in mine]
        tm = [(float(r["rhoa_ohm_m_tm"]), float(r["phase_deg_tm"])) for r in mine]
        position = sum(widths[:node - 1])
        path = os.path.join(OUT, name + ".edi")
        with open(path, "w", newline="\n") as f:
            f.write(edi_text(name, position, periods, te, tm, rng))
        print("wrote", os.path.relpath(path, ROOT))


if __name__ == "__main__":
    main()
