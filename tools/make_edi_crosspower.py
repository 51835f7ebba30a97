#!/usr/bin/env python3
"""Writes the spectra test files of tests/data/edi: crosspower_remote.edi (remote magnetic
reference listed under the local IDs), crosspower_remote_e.edi (remote electric reference) and
crosspower_single.edi (no reference).

Each >SPECTRA block is the exact cross-power matrix S = A A^H of channels built from
independent unit sources: H = L s (L L^H = S_HH), HZ = 0.3 HX + 0.1i HY + 0.1 n,
E = Z H + sqrt(N) n_E and, with a reference, R = H + sqrt(Nr) n_R (magnetic) or
R = ZR H + sqrt(Nr) n_R (electric, ZR the remote site's tensor), the local HX and HY then
measured with noise of power Nh of their own. So a reader that takes
the matrix the right way round and uses the reference recovers Z exactly (the noise of the
local H biases only a single-site estimate), and the residual power of each electric channel
is N + Nh sum_j |Z_ij|^2. The matrix is stored as the files of real writers do: the
auto-powers on the diagonal, for row r > column c the real part of <X_r X_c*> at [r][c] and
its imaginary part at [c][r].

Run from the source tree: tools/make_edi_crosspower.py
"""

import cmath
import math
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "edi")

# Per frequency: Hz, Z (2 x 2, mV/km/nT), S_HH (Hermitian), noise powers of EX, EY, AVGT.
CASES = [
    (10.0, [[1 + 1j, 10 + 10j], [-12 - 9j, -1 + 0.5j]], [[4, 0.5 + 0.2j], [0.5 - 0.2j, 3]],
     (2.0, 1.0), 100),
    (0.1, [[0.2 - 0.1j, 3 + 4j], [-4 - 3j, 0.1 + 0.3j]], [[4, 0], [0, 3]], (0.5, 0.25), 50),
]
REMOTE_NOISE = 0.5
LOCAL_H_NOISE = 0.2
REMOTE_Z = [[0.5, 20 + 15j], [-18 - 20j, 0.3j]]  # the remote site of the electric reference


def cholesky2(s):
    l00 = math.sqrt(s[0][0].real)
    l10 = s[1][0] / l00
    l11 = math.sqrt((s[1][1] - abs(l10) ** 2).real)
    return [[l00, 0], [l10, l11]]


def channels(z, shh, noise, remote):
    """Rows of A (channel = row . sources) in the order HX HY HZ EX EY [RX RY]."""
    l = cholesky2([[complex(v) for v in row] for row in shh])
    # Sources: 0-1 the field, 2 HZ noise, 3-4 EX/EY noise, 5-6 reference noise, 7-8 noise of
    # the local HX/HY (with a reference only: it biases a single-site estimate, not this one).
    n_sources = 9

    def vec(pairs):
        row = [0j] * n_sources
        for k, v in pairs:
            row[k] += v
        return row

    hx = vec([(0, l[0][0]), (1, l[0][1])])
    hy = vec([(0, l[1][0]), (1, l[1][1])])
    hz = [0.3 * a + 0.1j * b for a, b in zip(hx, hy)]
    hz[2] += 0.1
    ex = [z[0][0] * a + z[0][1] * b for a, b in zip(hx, hy)]
    ex[3] += math.sqrt(noise[0])
    ey = [z[1][0] * a + z[1][1] * b for a, b in zip(hx, hy)]
    ey[4] += math.sqrt(noise[1])
    if remote == "magnetic":
        rx = list(hx)
        ry = list(hy)
    elif remote == "electric":
        rx = [REMOTE_Z[0][0] * a + REMOTE_Z[0][1] * b for a, b in zip(hx, hy)]
        ry = [REMOTE_Z[1][0] * a + REMOTE_Z[1][1] * b for a, b in zip(hx, hy)]
    if remote:
        rx[5] += math.sqrt(REMOTE_NOISE)
        ry[6] += math.sqrt(REMOTE_NOISE)
        hx[7] += math.sqrt(LOCAL_H_NOISE)
        hy[8] += math.sqrt(LOCAL_H_NOISE)
        return [hx, hy, hz, ex, ey, rx, ry]
    return [hx, hy, hz, ex, ey]


def spectra_matrix(rows):
    n = len(rows)
    s = [[sum(a * b.conjugate() for a, b in zip(rows[r], rows[c])) for c in range(n)] for r in range(n)]
    m = [[0.0] * n for _ in range(n)]
    for r in range(n):
        m[r][r] = s[r][r].real
        for c in range(r):
            m[r][c] = s[r][c].real
            m[c][r] = s[r][c].imag
    return m


def number(v):
    return "%.12E" % (0.0 if abs(v) < 1e-15 else v)


def write(name, remote):
    ids = ["1001.001", "1002.001", "1003.001", "1004.001", "1005.001"]
    if remote == "magnetic":
        ids += ["1001.001", "1002.001"]  # the remote HX, HY under the local IDs
    elif remote == "electric":
        ids += ["2004.001", "2005.001"]  # the remote EX, EY: a second EX and EY
    else:
        ids = ["0" + i for i in ["5371.0537", "5372.0537", "5373.0537", "5374.0537", "5375.0537"]]
    defined = [i.lstrip("0") for i in ids[:5]]
    site = {"magnetic": "SP01", None: "SP02", "electric": "SP03"}[remote]
    lines = [">HEAD", '  DATAID="%s"' % site, "  EMPTY=1.0E+32", ""]
    lines += [">INFO", "  Cross-power spectra made by tools/make_edi_crosspower.py", ""]
    lines += [">=DEFINEMEAS", "  MAXCHAN=%d" % len(ids), "  REFTYPE=CART", ""]
    for i, t in zip(defined[:3], ["HX", "HY", "HZ"]):
        lines.append(">HMEAS ID=%s CHTYPE=%s X=0. Y=0. Z=0. AZM=%s" % (i, t, "90." if t == "HY" else "0."))
    for i, t in zip(defined[3:], ["EX", "EY"]):
        lines.append(">EMEAS ID=%s CHTYPE=%s X=0. Y=0. Z=0. X2=100. Y2=0." % (i, t))
    if remote == "electric":
        for i, t in zip(ids[5:], ["EX", "EY"]):
            lines.append(">EMEAS ID=%s CHTYPE=%s X=5000. Y=0. Z=0. X2=5100. Y2=0." % (i, t))
    lines += ["", ">=SPECTRASECT", '  SECTID="%s"' % site,
              "  NCHAN=%d" % len(ids), "  NFREQ=%d" % len(CASES), "  MAXBLKS=999"]
    if remote:
        lines += ["//%d" % len(ids), " ".join(ids)]  # the ID list on one line at column 0
    else:
        lines += ["  // %d" % len(ids)] + ["  " + i for i in ids]  # one ID a line
    lines.append("")
    per_line = 7 if remote else 5
    for freq, z, shh, noise, avgt in CASES:
        m = spectra_matrix(channels(z, shh, noise, remote))
        values = [v for row in m for v in row]
        lines.append(">SPECTRA  FREQ=%.6E ROTSPEC=0 BW=%.4E AVGT=%.4E // %d"
                     % (freq, freq / 4, avgt, len(values)))
        for k in range(0, len(values), per_line):
            lines.append(" ".join(number(v) for v in values[k:k + per_line]))
    lines.append(">END")
    with open(os.path.join(HERE, name), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


write("crosspower_remote.edi", "magnetic")
write("crosspower_remote_e.edi", "electric")
write("crosspower_single.edi", None)
