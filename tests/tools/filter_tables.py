#!/usr/bin/env python3
"""Reference builder for the pyramid sampler filter tables (test oracle).

Independent Python model of the three 5-tap x 128-phase tables that
initGaussianPyrTable fills in Storage, plus the sub-pixel position rule the
samplers use.  Standard library only, so any python3 runs it.

Usage:
  filter_tables.py            print every table entry, one per line:
                                2048 t p value
                                32768 t p value
                                float t p bits     (uint32 bit pattern, decimal)
                              tap-major order (index t*128 + p), the 2048 table
                              first, then 32768, then float.
  filter_tables.py --check    verify the known reference values and per-phase
                              sums; exit status 1 on any mismatch.
  filter_tables.py --phase X  print "x a cx px" for the float X (the centre
                              pixel and the phase a sampler uses at X).

Precision, step by step (float = IEEE single, rounded to nearest even):
  x0      = float(p * 0.0078125 - 2)                       (exact anyway)
  f       = float(x0 - j * 0.047619047619047616)  product and difference in
            double, one rounding to float at the end
  f + t   formed in double (it is exact in float too wherever |f + t| < 2,
            so either way gives the same tables)
  L(x)    in double, the constants 3.141592653 and 1.5707963265 as written
  sum_t   = float(sum_t + L(f + t))   the float sum widened to double, the
            double L added, the result rounded once (no separate rounding of
            L to float first)
  s       = ((((sum_0 + sum_1) + sum_2) + sum_3) + sum_4)  each add in float
  r       = float(1 / s)
  w_t     = float(sum_t * r)                               t = 0..3
  w_4     = float(1 - (((w_0 + w_1) + w_2) + w_3))          each add in float
  int     = trunc(float(w_t * N)) for t = 0..3, N - sum of those for tap 4
            (N = 2048 or 32768; the product is exact, a power-of-two scale)

Both integer tables come out the same under every other plausible choice
at these steps; only the float table's low bits depend on them.
"""

import math
import struct
import sys

PHASES = 128
TAPS = 5
SUBSAMPLES = 20
SUBSAMPLE_STEP = 0.047619047619047616  # 1/21
PHASE_STEP = 0.0078125                 # 1/128
PI_10 = 3.141592653
HALF_PI_10 = 1.5707963265


def f32(x):
    """Round a Python float (double) to the nearest IEEE single."""
    return struct.unpack('<f', struct.pack('<f', x))[0]


def f32_bits(x):
    """The uint32 bit pattern of a float that is already single-valued."""
    return struct.unpack('<I', struct.pack('<f', x))[0]


def lanczos2(x):
    """Lanczos window of radius 2, in double precision."""
    if x == 0.0:
        return 1.0
    if abs(x) >= 2.0:
        return 0.0
    a = PI_10 * x
    b = HALF_PI_10 * x
    return (math.sin(a) / a) * (math.sin(b) / b)


def phase_weights(p):
    """The five float weights w_0..w_4 of phase p (each a single value)."""
    x0 = f32(p * PHASE_STEP - 2.0)
    sums = [0.0] * TAPS
    for j in range(SUBSAMPLES):
        f = f32(x0 - j * SUBSAMPLE_STEP)
        for t in range(TAPS):
            sums[t] = f32(sums[t] + lanczos2(f + t))
    s = 0.0
    for t in range(TAPS):
        s = f32(s + sums[t])
    r = f32(1.0 / s)
    w = [f32(sums[t] * r) for t in range(4)]
    acc = 0.0
    for t in range(4):
        acc = f32(acc + w[t])
    w.append(f32(1.0 - acc))
    return w


def int_weights(w, scale):
    """Integer taps for one phase: truncated products, tap 4 takes the rest."""
    taps = [math.trunc(f32(w[t] * scale)) for t in range(4)]
    taps.append(scale - sum(taps))
    return taps


def build_tables():
    """Return (table2048, table32768, tablefloat), each a flat list of
    TAPS*PHASES entries indexed t*128 + p."""
    n = TAPS * PHASES
    t2048 = [0] * n
    t32768 = [0] * n
    tfloat = [0.0] * n
    for p in range(PHASES):
        w = phase_weights(p)
        i2048 = int_weights(w, 2048)
        i32768 = int_weights(w, 32768)
        for t in range(TAPS):
            k = t * PHASES + p
            t2048[k] = i2048[t]
            t32768[k] = i32768[t]
            tfloat[k] = w[t]
    return t2048, t32768, tfloat


def sample_position(x):
    """Centre pixel and phase for a sampling coordinate x (a float).

    a = x + 0.5 in float, cx = floor(a), px = trunc((a - cx) * 128) with the
    difference and product in float.  Returns (a, cx, px).
    """
    xf = f32(x)
    a = f32(xf + 0.5)
    cx = math.floor(a)
    frac = f32(a - f32(float(cx)))
    px = math.trunc(f32(frac * 128.0))
    return a, cx, px


def print_tables(out):
    t2048, t32768, tfloat = build_tables()
    lines = []
    for name, table, conv in (('2048', t2048, int),
                              ('32768', t32768, int),
                              ('float', tfloat, f32_bits)):
        for t in range(TAPS):
            for p in range(PHASES):
                lines.append('%s %d %d %d' % (name, t, p, conv(table[t * PHASES + p])))
    out.write('\n'.join(lines) + '\n')


def check():
    failures = []

    def expect(cond, what):
        if not cond:
            failures.append(what)

    t2048, t32768, tfloat = build_tables()

    def column(table, p):
        return [table[t * PHASES + p] for t in range(TAPS)]

    known = {0: [0, -95, 1217, 1018, -92],
             64: [-27, 238, 1737, 115, -15]}
    for p, want in known.items():
        got = column(t2048, p)
        expect(got == want, 'table2048 phase %d: got %s, want %s' % (p, got, want))

    for p in range(PHASES):
        c = column(t2048, p)
        expect(sum(c) == 2048, 'table2048 phase %d sums to %d' % (p, sum(c)))
        c = column(t32768, p)
        expect(sum(c) == 32768, 'table32768 phase %d sums to %d' % (p, sum(c)))
        c = column(tfloat, p)
        acc = 0.0
        for v in c:
            acc = f32(acc + v)
        expect(acc == 1.0, 'tablefloat phase %d sums to %r' % (p, acc))
        # Integer taps are the truncated float weights (tap 4 the remainder).
        for t in range(4):
            expect(c[t] * 2048 - 1 < t2048[t * PHASES + p] < c[t] * 2048 + 1,
                   'table2048 tap %d phase %d off its float weight' % (t, p))

    _, cx, px = sample_position(-0.7)
    expect((cx, px) == (-1, 102),
           'x = -0.7: got centre %d phase %d, want -1 and 102' % (cx, px))
    for x, want in ((3.0, (3, 64)), (3.5, (4, 0)), (-0.5, (0, 0))):
        _, cx, px = sample_position(x)
        expect((cx, px) == want,
               'x = %r: got (%d, %d), want %s' % (x, cx, px, want))

    for msg in failures:
        sys.stderr.write('FAIL: %s\n' % msg)
    if failures:
        return 1
    sys.stdout.write('ok: reference values, per-phase sums and sampling positions match\n')
    return 0


def main(argv):
    if len(argv) == 1:
        print_tables(sys.stdout)
        return 0
    if argv[1] == '--check' and len(argv) == 2:
        return check()
    if argv[1] == '--phase' and len(argv) == 3:
        x = float(argv[2])
        a, cx, px = sample_position(x)
        sys.stdout.write('x=%r a=%r cx=%d px=%d\n' % (f32(x), a, cx, px))
        return 0
    sys.stderr.write('usage: %s [--check | --phase X]\n' % argv[0])
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
