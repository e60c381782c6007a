#!/usr/bin/env python3
"""Writes the text layer's generated tables (../TextTables.cpp).

Inputs:
  - the Unicode Character Database of the Debian package `unicode-data`
    (/usr/share/unicode/UnicodeData.txt and DerivedAge.txt), or the folder
    given with --ucd;
  - MacRoman.txt beside this script;
  - mappings/*.txt, the other Mac encodings (dump_mac_mappings.pl writes them).

The output is committed, so the build never needs the package. Run it again
after changing this script or the inputs:
    python3 platform/text/gen/generate_text_tables.py
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# HFS Plus decomposes names with the canonical decompositions of Unicode 3.2,
# leaving these ranges alone (so names written with them round trip).
DECOMPOSITION_AGE = (3, 2)
DECOMPOSITION_EXCLUSIONS = [(0x2000, 0x2FFF), (0xF900, 0xFAFF), (0x2F800, 0x2FAFF)]

# The HFS Plus case-folding table predates later Unicode versions: it folds the
# characters of Unicode 2.1 that have a simple lower-case mapping and no
# canonical decomposition (decomposed names never hold the precomposed ones),
# on ten pages only, in this order after the 256-entry high-byte index.
FOLD_AGE = (2, 1)
FOLD_PAGES = [0x00, 0x01, 0x03, 0x04, 0x05, 0x10, 0x20, 0x21, 0xFE, 0xFF]
# Joiners, direction marks and the byte order mark take no part in the order.
FOLD_IGNORABLE = list(range(0x200C, 0x2010)) + list(range(0x202A, 0x202F)) + \
    list(range(0x206A, 0x2070)) + [0xFEFF]
# Unicode 2.1 paired the Georgian capitals with the letters at U+10D0; later
# versions moved their partners, the HFS Plus table keeps the old pairs.
GEORGIAN_21 = {0x10A0 + i: 0x10D0 + i for i in range(0x26)}

# Simple case pairs for UnicodeCharToLower/Upper, Unicode 2.1, on these pages.
CASE_PAGES = [0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0x1E, 0x1F, 0x21, 0x24, 0xFF]


def parse_age(path):
    ages = {}
    for line in open(path, encoding="utf-8"):
        line = line.split("#")[0].strip()
        if not line:
            continue
        cps, age = [x.strip() for x in line.split(";")]
        major, minor = (int(x) for x in age.split("."))
        if ".." in cps:
            lo, hi = (int(x, 16) for x in cps.split(".."))
        else:
            lo = hi = int(cps, 16)
        for cp in range(lo, hi + 1):
            ages[cp] = (major, minor)
    return ages


def parse_ucd(path):
    chars = {}
    for line in open(path, encoding="utf-8"):
        f = line.rstrip("\n").split(";")
        cp = int(f[0], 16)
        chars[cp] = {
            "category": f[2],
            "ccc": int(f[3]),
            "decomp": f[5],
            "upper": int(f[12], 16) if f[12] else None,
            "lower": int(f[13], 16) if f[13] else None,
        }
    return chars


def utf16(cp):
    if cp < 0x10000:
        return [cp]
    cp -= 0x10000
    return [0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF)]


def build_decompositions(chars, ages):
    def canonical(cp):
        d = chars.get(cp, {}).get("decomp", "")
        if not d or d.startswith("<"):
            return None
        return [int(x, 16) for x in d.split()]

    def excluded(cp):
        return any(lo <= cp <= hi for lo, hi in DECOMPOSITION_EXCLUSIONS)

    def full(cp):
        if excluded(cp) or ages.get(cp, (99, 0)) > DECOMPOSITION_AGE:
            return [cp]
        d = canonical(cp)
        if d is None:
            return [cp]
        out = []
        for c in d:
            out.extend(full(c))
        return out

    table = []
    for cp in sorted(chars):
        d = full(cp)
        if d != [cp]:
            # canonical order of the marks (stable by combining class)
            d = reorder(d, chars)
            table.append((cp, d))
    return table


def reorder(cps, chars):
    out = list(cps)
    i = 0
    while i < len(out):
        if chars.get(out[i], {}).get("ccc", 0) == 0:
            i += 1
            continue
        j = i
        while j < len(out) and chars.get(out[j], {}).get("ccc", 0) != 0:
            j += 1
        out[i:j] = sorted(out[i:j], key=lambda c: chars[c]["ccc"])
        i = j
    return out


def build_combining_ranges(chars, ages):
    ranges = []
    for cp in sorted(chars):
        ccc = chars[cp]["ccc"]
        if ccc == 0:
            continue
        if ranges and ranges[-1][1] == cp - 1 and ranges[-1][2] == ccc:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp, ccc])
    return ranges


def old(cp, ages, limit):
    return ages.get(cp, (99, 0)) <= limit


def build_fold_table(chars, ages):
    index = [0] * 256
    pages = []
    for n, hi in enumerate(FOLD_PAGES):
        index[hi] = (n + 1) * 256
        page = []
        for lo in range(256):
            cp = (hi << 8) | lo
            value = cp
            info = chars.get(cp)
            if cp in GEORGIAN_21:
                value = GEORGIAN_21[cp]
            elif info and info["lower"] is not None and old(cp, ages, FOLD_AGE) \
                    and old(info["lower"], ages, FOLD_AGE):
                decomp = info["decomp"]
                if not decomp or decomp.startswith("<"):
                    value = info["lower"]
            if cp in FOLD_IGNORABLE:
                value = 0
            if cp == 0:
                value = 0xFFFF
            page.append(value)
        pages.append(page)
    table = index + [v for p in pages for v in p]
    assert len(table) == 2816
    return table


def build_case_pairs(chars, ages):
    index = [0xFFFF] * 256
    pages = []
    georgian_upper = {v: k for k, v in GEORGIAN_21.items()}
    for n, hi in enumerate(CASE_PAGES):
        index[hi] = (n + 1) * 256
        page = []
        for lo in range(256):
            cp = (hi << 8) | lo
            entry = 0xFFFF
            info = chars.get(cp)
            if cp in GEORGIAN_21:
                entry = GEORGIAN_21[cp]
            elif cp in georgian_upper:
                entry = georgian_upper[cp] ^ 0x8000
            elif info and old(cp, ages, FOLD_AGE):
                # an upper-case (or title-case, numeral, symbol) character
                # pairs with its lower case, a lower-case one with its upper
                lower, upper = info["lower"], info["upper"]
                if info["category"] != "Ll" and lower is not None and old(lower, ages, FOLD_AGE):
                    entry = lower
                elif upper is not None and old(upper, ages, FOLD_AGE):
                    entry = upper ^ 0x8000
            page.append(entry)
        pages.append(page)
    return index + [v for p in pages for v in p]


def read_mac_roman():
    table = [None] * 256
    for line in open(os.path.join(HERE, "MacRoman.txt"), encoding="utf-8"):
        line = line.split("#")[0].strip()
        if not line:
            continue
        b, u = (int(x, 16) for x in line.split()[:2])
        table[b] = u
    assert None not in table
    return table


# Text encoding numbers of the tables in mappings/.
MAPPED_ENCODINGS = [
    ("MacJapanese", 1), ("MacGreek", 6), ("MacCyrillic", 7), ("MacCentralEurRoman", 29), ("MacTurkish", 35),
    ("MacCroatian", 36), ("MacIcelandic", 37), ("MacRomanian", 38), ("shiftjis", 0xA01),
]


def read_mapping(path):
    entries = []
    for line in open(path, encoding="utf-8"):
        line = line.split("#")[0].strip()
        if not line:
            continue
        code, units = line.split()[:2]
        entries.append((int(code, 16), [int(u, 16) for u in units.split("+")]))
    entries.sort()
    return entries


def emit_mapped(out, name, base, entries):
    pool = []
    rows = []
    for code, units in entries:
        rows.append((code, len(pool), len(units)))
        pool.extend(units)
    out.append("// %s" % name)
    out.append("const CodedCharacter k%sCharacters[] = {" % name)
    for i in range(0, len(rows), 4):
        out.append("    " + " ".join("{0x%04X, %d, %d}," % r for r in rows[i:i + 4]))
    out.append("};")
    emit_array(out, "const uint16_t k%sUnits[%d]" % (name, len(pool)), pool)
    return "    {0x%X, k%sCharacters, %d, k%sUnits}," % (base, name, len(rows), name)


def emit_array(out, decl, values, per_line=8, fmt="0x%04X"):
    out.append(decl + " = {")
    for i in range(0, len(values), per_line):
        out.append("    " + ", ".join(fmt % v for v in values[i:i + per_line]) + ",")
    out.append("};")
    out.append("")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ucd", default="/usr/share/unicode")
    ap.add_argument("--out", default=os.path.join(HERE, "..", "TextTables.cpp"))
    args = ap.parse_args()
    chars = parse_ucd(os.path.join(args.ucd, "UnicodeData.txt"))
    ages = parse_age(os.path.join(args.ucd, "DerivedAge.txt"))

    decomps = build_decompositions(chars, ages)
    pool = []
    entries = []
    for cp, d in decomps:
        units = [u for c in d for u in utf16(c)]
        entries.append((cp, len(pool), len(units)))
        pool.extend(units)
    assert len(pool) < 0x10000
    combining = build_combining_ranges(chars, ages)
    fold = build_fold_table(chars, ages)
    pairs = build_case_pairs(chars, ages)
    roman = read_mac_roman()

    out = []
    out.append("// Generated by gen/generate_text_tables.py from the Unicode Character")
    out.append("// Database and gen/MacRoman.txt. Do not edit; run the script again.")
    out.append('#include "platform/text/TextTables.h"')
    out.append("")
    out.append("namespace text_tables {")
    out.append("")
    out.append("const Decomposition kDecompositions[] = {")
    for cp, off, n in entries:
        out.append("    {0x%05X, %d, %d}," % (cp, off, n))
    out.append("};")
    out.append("const size_t kDecompositionCount = %d;" % len(entries))
    out.append("")
    emit_array(out, "const uint16_t kDecompositionUnits[%d]" % len(pool), pool)
    out.append("const CombiningClassRange kCombiningClasses[] = {")
    for lo, hi, ccc in combining:
        out.append("    {0x%05X, 0x%05X, %d}," % (lo, hi, ccc))
    out.append("};")
    out.append("const size_t kCombiningClassCount = %d;" % len(combining))
    out.append("")
    emit_array(out, "const uint16_t kHFSPlusFoldTable[2816]", fold)
    emit_array(out, "const uint16_t kCasePairTable[%d]" % len(pairs), pairs)
    emit_array(out, "const uint16_t kMacRomanToUnicode[256]", roman)
    mapped = [emit_mapped(out, "MacRoman", 0, [(b, [u]) for b, u in enumerate(roman)])]
    for name, base in MAPPED_ENCODINGS:
        table = read_mapping(os.path.join(HERE, "mappings", name + ".txt"))
        mapped.append(emit_mapped(out, name[0].upper() + name[1:], base, table))
    out.append("const MappedEncoding kMappedEncodings[] = {")
    out.extend(mapped)
    out.append("};")
    out.append("const size_t kMappedEncodingCount = %d;" % len(mapped))
    out.append("")
    out.append("}  // namespace text_tables")
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    print("wrote %s: %d decompositions, %d combining ranges" % (args.out, len(entries), len(combining)),
          file=sys.stderr)


if __name__ == "__main__":
    main()
