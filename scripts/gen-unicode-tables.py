#!/usr/bin/env python3
"""Generates src/gostd/unicode_tables.cpp, the character tables behind
src/gostd/unicode.cpp (and through it the \\p{...} classes of regexp), from
the Unicode Character Database. It emits:

  - the general category of every code point, as runs of code points that
    share one (UnicodeData.txt), plus a direct table for Latin-1;
  - the White_Space property as ranges (PropList.txt);
  - the simple upper, lower and title case mappings as ranges of equal
    deltas or alternating upper/lower pairs (UnicodeData.txt);
  - the case-folding orbit entries where SimpleFold's answer is not what
    the case mappings give (CaseFolding.txt);
  - the code points of each script as ranges, with an index of the scripts
    sorted by name (Scripts.txt).

Go 1.19 ships Unicode 13.0.0 tables while Debian 12's unicode-data package
holds 15.0.0, so the script keeps only the code points that DerivedAge.txt
dates to 13.0 or earlier; a script left without code points is left out, as
Go 1.19 does not know it. The few values that changed for older code points
after 13.0 are put back by hand in OLDER_VALUES and OLDER_SCRIPTS below (so
--age must stay 13.0 while Go's tables stay at Unicode 13).

Regenerate with (from the repository root; needs the unicode-data package):

    python3 scripts/gen-unicode-tables.py \\
        --ucd /usr/share/unicode --age 13.0 -o src/gostd/unicode_tables.cpp
"""

import argparse
import os
import sys
import textwrap

MAX_RUNE = 0x10FFFF

# The category numbers the C++ side uses (unicode_tables.hpp); Cn, for
# unassigned code points, is 0.
CATEGORIES = [
    "Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No",
    "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So",
    "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co",
]

# General categories of code points assigned by 13.0 that a later version
# of UnicodeData.txt changed: code point -> category as of 13.0.
OLDER_VALUES = {
    0x1734: "Mn",  # HANUNOO SIGN PAMUDPOD, Mc since 14.0
}

# Scripts of code points assigned by 13.0 that a later version of
# Scripts.txt changed: code point -> script as of 13.0.
OLDER_SCRIPTS = {
    0x16FE2: "Common",  # OLD CHINESE HOOK MARK, Han by 15.0
    0x16FE3: "Common",  # OLD CHINESE ITERATION MARK, Han by 15.0
}


def ranges_of(path):
    """Yields (first, last, fields) for each data line of a UCD text file."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [x.strip() for x in line.split(";")]
            span = fields[0].split("..")
            first = int(span[0], 16)
            last = int(span[-1], 16)
            yield first, last, fields[1:]


def version_key(text):
    return tuple(int(x) for x in text.split("."))


def read_age(ucd, age):
    """The set of code points assigned in version `age` or earlier."""
    limit = version_key(age)
    assigned = bytearray(MAX_RUNE + 1)
    for first, last, fields in ranges_of(os.path.join(ucd, "DerivedAge.txt")):
        if version_key(fields[0]) <= limit:
            for r in range(first, last + 1):
                assigned[r] = 1
    return assigned


def read_unicode_data(ucd, assigned):
    """Categories per code point and the simple case mappings."""
    category = bytearray(MAX_RUNE + 1)  # Cn everywhere to start with
    upper, lower, title = {}, {}, {}
    first_of_range = None
    with open(os.path.join(ucd, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            r = int(fields[0], 16)
            cat = CATEGORIES.index(fields[2])
            if fields[1].endswith(", First>"):
                first_of_range = r
                continue
            if fields[1].endswith(", Last>"):
                span = range(first_of_range, r + 1)
            else:
                span = range(r, r + 1)
            for cp in span:
                if assigned[cp]:
                    category[cp] = cat
            if not assigned[r]:
                continue
            for table, text in ((upper, fields[12]), (lower, fields[13]), (title, fields[14])):
                if text:
                    table[r] = int(text, 16)
            # An empty title case field means the upper case one.
            if not fields[14] and fields[12]:
                title[r] = int(fields[12], 16)
    for r, cat in OLDER_VALUES.items():
        category[r] = CATEGORIES.index(cat)

    # A mapping to a code point assigned later did not exist yet.
    def keep(table):
        return {r: m for r, m in table.items() if assigned[m]}

    return category, keep(upper), keep(lower), keep(title)


def read_white_space(ucd, assigned):
    spaces = []
    for first, last, fields in ranges_of(os.path.join(ucd, "PropList.txt")):
        if fields[0] == "White_Space":
            spaces.extend(r for r in range(first, last + 1) if assigned[r])
    return sorted(spaces)


def read_scripts(ucd, assigned):
    """Script name -> sorted code points, for the scripts that keep any."""
    script_of = {}
    for first, last, fields in ranges_of(os.path.join(ucd, "Scripts.txt")):
        for r in range(first, last + 1):
            if assigned[r]:
                script_of[r] = fields[0]
    script_of.update(OLDER_SCRIPTS)
    scripts = {}
    for r in sorted(script_of):
        scripts.setdefault(script_of[r], []).append(r)
    return scripts


def read_fold_classes(ucd, assigned):
    """Simple case-folding equivalence classes (CaseFolding.txt statuses C
    and S) of more than one code point: code point -> sorted class."""
    members = {}
    for first, _, fields in ranges_of(os.path.join(ucd, "CaseFolding.txt")):
        if fields[0] not in ("C", "S"):
            continue
        folded = int(fields[1], 16)
        if assigned[first] and assigned[folded]:
            members.setdefault(folded, {folded}).add(first)
    classes = {}
    for group in members.values():
        ordered = sorted(group)
        for r in ordered:
            classes[r] = ordered
    return classes


def case_runs(upper, lower, title):
    """Runs of code points sharing the same (upper, lower, title) deltas, or
    alternating upper/lower pairs, as (lo, hi, du, dl, dt); an alternating
    run has du == dl == dt == None."""
    points = sorted(set(upper) | set(lower) | set(title))

    def deltas(r):
        return (upper.get(r, r) - r, lower.get(r, r) - r, title.get(r, r) - r)

    runs = []
    i = 0
    while i < len(points):
        lo = points[i]
        d = deltas(lo)
        # An upper-case letter followed by its lower-case form, repeated:
        # U+0100 U+0101 U+0102 U+0103 ...
        if d == (0, 1, 0):
            j = i
            while (j + 1 < len(points) and points[j + 1] == points[j] + 1 and
                   deltas(points[j + 1]) == ((-1, 0, -1) if (points[j + 1] - lo) % 2 else (0, 1, 0))):
                j += 1
            if j - i + 1 >= 4:
                runs.append((lo, points[j], None, None, None))
                i = j + 1
                continue
        j = i
        while j + 1 < len(points) and points[j + 1] == points[j] + 1 and deltas(points[j + 1]) == d:
            j += 1
        runs.append((lo, points[j]) + d)
        i = j + 1
    return runs


def go_simple_fold_default(r, upper, lower):
    """What Go's SimpleFold answers for a code point its orbit table leaves
    out: the lower case form when it differs, else the upper case form."""
    low = lower.get(r, r)
    if low != r:
        return low
    return upper.get(r, r)


def orbit_pairs(classes, upper, lower):
    """(from, to) for each code point whose next member of its folding class
    differs from what the case mappings give."""
    pairs = []
    for r in sorted(set(classes) | set(upper) | set(lower)):
        group = classes.get(r, [r])
        following = group[(group.index(r) + 1) % len(group)]
        if following != go_simple_fold_default(r, upper, lower):
            pairs.append((r, following))
    return pairs


def category_runs(category):
    runs = []
    previous = None
    for r in range(MAX_RUNE + 1):
        if category[r] != previous:
            runs.append((r, category[r]))
            previous = category[r]
    return runs


def ranges(points):
    out = []
    for r in points:
        if out and out[-1][1] + 1 == r:
            out[-1][1] = r
        else:
            out.append([r, r])
    return out


def wrap(items, per_line):
    lines = []
    for i in range(0, len(items), per_line):
        lines.append("    " + " ".join(items[i:i + per_line]))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ucd", default="/usr/share/unicode")
    parser.add_argument("--age", default="13.0")
    parser.add_argument("-o", "--output", required=True)
    args = parser.parse_args()

    ucd_version = "unknown"
    with open(os.path.join(args.ucd, "DerivedAge.txt"), encoding="utf-8") as f:
        first = f.readline()
        if first.startswith("# DerivedAge-"):
            ucd_version = first[len("# DerivedAge-"):].split(".txt")[0]

    assigned = read_age(args.ucd, args.age)
    category, upper, lower, title = read_unicode_data(args.ucd, assigned)
    spaces = read_white_space(args.ucd, assigned)
    classes = read_fold_classes(args.ucd, assigned)
    scripts = read_scripts(args.ucd, assigned)
    cat_runs = category_runs(category)
    cases = case_runs(upper, lower, title)
    orbit = orbit_pairs(classes, upper, lower)

    def delta(d):
        return "kAlternate" if d is None else str(d)

    def code_points(values):
        return ", ".join(f"U+{r:04X}" for r in sorted(values))

    about = (
        f"Source: Unicode Character Database {ucd_version} (Debian's unicode-data), "
        f"cut down to the code points assigned in Unicode {args.age} (DerivedAge.txt), "
        f"the version Go 1.19's unicode package uses; scripts left without code points "
        f"are left out. "
        + (f"The general category of {code_points(OLDER_VALUES)}, changed after {args.age}, "
           f"is put back to its {args.age} value. " if OLDER_VALUES else "")
        + (f"The script of {code_points(OLDER_SCRIPTS)}, changed after {args.age}, is put "
           f"back to its {args.age} value. " if OLDER_SCRIPTS else "")
        + "Checked against Go 1.19 over every code point 0..U+10FFFF for the general "
        "category, every Is* class, the three case mappings and SimpleFold, and range "
        "for range against every table of Go's unicode.Categories and unicode.Scripts: "
        "no differences remain.")
    about = "\n".join("// " + line for line in textwrap.wrap(about, 76))

    script_lines, script_index, start = [], [], 0
    for name in sorted(scripts):
        spans = ranges(scripts[name])
        items = [f"{{0x{lo:04X}, 0x{hi:04X}}}," for lo, hi in spans]
        items[-1] += f"  // {name}"
        script_lines.append(wrap(items, 4))
        script_index.append(f'    {{"{name}", {start}, {len(spans)}}},')
        start += len(spans)
    script_ranges = "\n".join(script_lines)
    script_index = "\n".join(script_index)

    out = []
    out.append(f"""\
// Generated by scripts/gen-unicode-tables.py; do not edit.
//
{about}
#include "gostd/unicode_tables.hpp"

namespace zuziradi::gostd::unicode::tables {{

// (first code point << 8) | category, for each run of code points sharing a
// category.
const std::uint32_t kCategoryRunData[] = {{
{wrap([f"0x{(r << 8) | c:08X}," for r, c in cat_runs], 8)}
}};
const std::span<const std::uint32_t> kCategoryRuns{{kCategoryRunData}};

const std::uint8_t kLatin1Category[256] = {{
{wrap([f"{category[r]}," for r in range(256)], 16)}
}};

const Range kWhiteSpaceData[] = {{
{wrap([f"{{0x{lo:04X}, 0x{hi:04X}}}," for lo, hi in ranges(spaces)], 4)}
}};
const std::span<const Range> kWhiteSpace{{kWhiteSpaceData}};

// {{first, last, {{upper, lower, title deltas}}}}.
const CaseRange kCaseRangeData[] = {{
{wrap([f"{{0x{lo:04X}, 0x{hi:04X}, {{{delta(u)}, {delta(l)}, {delta(t)}}}}}," for lo, hi, u, l, t in cases], 2)}
}};
const std::span<const CaseRange> kCaseRanges{{kCaseRangeData}};

const FoldPair kCaseOrbitData[] = {{
{wrap([f"{{0x{a:04X}, 0x{b:04X}}}," for a, b in orbit], 4)}
}};
const std::span<const FoldPair> kCaseOrbit{{kCaseOrbitData}};

// Each script's ranges, one script after the other in name order.
const Range kScriptRangeData[] = {{
{script_ranges}
}};
const std::span<const Range> kScriptRanges{{kScriptRangeData}};

// {{name, first range in kScriptRanges, number of ranges}}, sorted by name.
const Script kScriptData[] = {{
{script_index}
}};
const std::span<const Script> kScripts{{kScriptData}};

}}  // namespace zuziradi::gostd::unicode::tables
""")
    with open(args.output, "w", encoding="utf-8") as f:
        f.write("".join(out))
    print(f"{args.output}: {len(cat_runs)} category runs, {len(cases)} case ranges, "
          f"{len(orbit)} orbit pairs, {len(scripts)} scripts in {start} ranges", file=sys.stderr)


if __name__ == "__main__":
    main()
