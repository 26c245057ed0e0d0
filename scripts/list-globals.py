#!/usr/bin/env python3
"""Lists the mutable globals of the program, from its built static libraries.

A mutable global is an object the compiler placed in .data, .bss, .tdata or .tbss
(local or global linkage, function-local statics included) of one of the libraries of
build/<tree>/src: the static libraries lib*.a and the objects of the object libraries
(CMakeFiles/<library>.dir/*.o), as far as the tree's build.ninja still builds them. Not counted: what the compiler or the standard library
makes (guard variables, vtables, typeinfo, string literals, the sanitizers' records,
std::__ioinit of <iostream>) and everything in .rodata or .data.rel.ro (constants).

    scripts/list-globals.py [--build build/test]            name, file, summary
    scripts/list-globals.py --summary                       the counts only
    scripts/list-globals.py --check src/GLOBALS.md          does the table name them all?
    scripts/list-globals.py --skeleton src/GLOBALS.md       rows the table lacks
    scripts/list-globals.py --update src/GLOBALS.md         rewrites the table: stale
                                                            rows out, missing rows in

A global counts as shared through headers when a header under src/ declares it
extern (or defines it inline, which leaves one weak copy per object).

--check exits 1 when a built global has no row, when a row names a global the
libraries no longer hold, or when a row is unfilled or uses a guard outside the
table's vocabulary (see the head of src/GLOBALS.md). Unoptimized builds keep every
global of the sources; an optimized build may drop or fold some, so there (or with
--no-stale) a row without its global is not an error.
"""

import argparse
import os
import re
import subprocess
import sys
from collections import defaultdict

# Sections of mutable objects. .data.rel.ro and .rodata hold constants.
MUTABLE_SECTION = re.compile(r"^\.(data|bss|tdata|tbss)(\..*)?$")
CONSTANT_SECTION = re.compile(r"^\.data\.rel\.ro(\..*)?$")
# Mangled names the compiler, the runtime or the standard library made.
COMPILER_MADE = re.compile(
    r"^(_ZGV|_ZTV|_ZTI|_ZTS|_ZTT|_ZTC|_ZTH|_ZTW|DW\.ref\.|\.L|__odr_asan|__asan|__tsan"
    r"|__ubsan|__sancov|__gcov|__llvm|_ZStL8__ioinit|_ZSt|_ZNSt|_ZN9__gnu_cxx|_ZNK?St)")

# The table's columns and its vocabulary.
COLUMNS = ["Name", "File", "Written by", "Read by", "Guard"]
THREADS = ["GUI", "play", "device", "signal", "page mapper", "any", "none"]
GUARDS = [
    "GUI thread only",
    "play thread only",
    "written before the play thread starts",
    "handed over",
    "atomic",
    "lock",
    "written once",
    "per thread",
    "constant after startup",
    "being moved into the session",
]
UNFILLED = "TODO"


def run(args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names) + "\n", check=True,
                         capture_output=True, text=True).stdout.split("\n")
    return dict(zip(names, out))


def collapse(name, opener, closer):
    """Empties every outermost opener..closer group of name: f(int, char) -> f()."""
    out, depth = [], 0
    for ch in name:
        if ch == opener:
            if depth == 0:
                out.append(ch)
            depth += 1
        elif ch == closer and depth > 0:
            depth -= 1
            if depth == 0:
                out.append(ch)
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def readable(demangled):
    """The name a developer writes: no anonymous namespace, ABI tags or parameter types."""
    name = demangled.replace("(anonymous namespace)::", "").replace("[abi:cxx11]", "")
    name = collapse(name, "(", ")")
    return name


def source_of(src_root, lib_dir, member):
    """The source file of an archive member "x.cpp.o", searched in the library's folder."""
    base = member[:-2] if member.endswith(".o") else member
    for root, _dirs, files in os.walk(os.path.join(src_root, lib_dir)):
        if base in files:
            return os.path.relpath(os.path.join(root, base), os.path.dirname(src_root))
    return os.path.join("src", lib_dir, base)


SYMBOL = re.compile(r"^[0-9a-f]+ (.{7}) (\S+)\t[0-9a-f]+ (?:\.hidden )?(\S+)$")


def built_files(build):
    """The outputs the tree's build.ninja still builds, relative to the tree."""
    outs = set()
    with open(os.path.join(build, "build.ninja"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("build "):
                head = line[6:].split(":", 1)[0]
                for out in head.replace("$ ", "\0").split():
                    outs.add(os.path.normpath(out.replace("\0", " ").lstrip("|")))
    return outs


def scan(build, src_root):
    """The globals of build/src/**/lib*.a: a list of dicts (name, file, mangled, ...)."""
    found = {}
    built = built_files(build)
    libs = []  # (path, folder of src/ it belongs to)
    for root, _dirs, files in os.walk(os.path.join(build, "src")):
        rel = os.path.relpath(root, build)
        if "CMakeFiles" not in rel.split(os.sep):
            libs += [(os.path.join(root, f), os.path.relpath(root, os.path.join(build, "src")))
                     for f in files if f.startswith("lib") and f.endswith(".a") and
                     os.path.join(rel, f) in built]
            continue
        # An object library's objects: CMakeFiles/<library>.dir/... of a library that has
        # no archive of its own (a static library's objects are read from its archive).
        parts = rel.split(os.sep)
        at = parts.index("CMakeFiles")
        if at + 1 >= len(parts) or not parts[at + 1].endswith(".dir"):
            continue
        library = parts[at + 1][:-4]
        folder = os.path.join(*parts[:at])
        if os.path.join(folder, f"lib{library}.a") in built:
            continue
        libs += [(os.path.join(root, f), os.path.relpath(os.path.join(build, folder),
                                                         os.path.join(build, "src")))
                 for f in files if f.endswith(".o") and os.path.join(rel, f) in built]
    if not libs:
        sys.exit(f"list-globals: no libraries under {build}/src (build the tree first)")
    for lib, lib_dir in sorted(libs):
        member = os.path.basename(lib) if lib.endswith(".o") else None
        for line in run(["objdump", "-t", lib]).splitlines():
            head = re.match(r"^(\S+\.o):\s+file format", line)
            if head:
                member = os.path.basename(head.group(1))
                continue
            m = SYMBOL.match(line)
            if not m:
                continue
            flags, section, mangled = m.groups()
            thread_local = section.startswith((".tbss", ".tdata"))
            if not MUTABLE_SECTION.match(section) or flags[6] != ("O" if not thread_local else " "):
                continue  # thread_local objects have the symbol type TLS, shown blank
            if CONSTANT_SECTION.match(section) or COMPILER_MADE.match(mangled):
                continue
            binding = flags[0]  # l local, g global, u unique global; ' ' with w weak
            weak = flags[1] == "w" or binding == "u"
            file = source_of(src_root, lib_dir, member)
            key = mangled if binding != "l" else (mangled, file)
            if key in found:
                continue  # an inline variable: one weak copy per object
            found[key] = dict(mangled=mangled, file=file, section=section,
                              local=binding == "l", weak=weak, thread_local=thread_local)
    records = list(found.values())
    names = demangle([r["mangled"] for r in records])
    for r in records:
        r["demangled"] = names[r["mangled"]]
        r["name"] = readable(r["demangled"])
    records.sort(key=lambda r: (r["file"], r["name"]))
    return records


EXTERN = re.compile(r"^\s*extern\s+(?!\"C\"\s*\{)(?:\"C\"\s+)?([^;(]*?);", re.M)
INLINE_VAR = re.compile(r"^\s*inline\s+(?!constexpr)(?:thread_local\s+)?[^;(]*?\b(\w+)\s*(?:\{[^;]*\}|=[^;]*)?;",
                        re.M)


def split_top(text):
    """text cut at the commas outside brackets: 'a, b<c, d>(e, f)' -> ['a', ' b<c, d>(e, f)']."""
    depth, parts, cur = 0, [], ""
    for ch in text:
        if ch in "<([{":
            depth += 1
        elif ch in ">)]}":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += ch
    parts.append(cur)
    return parts


def declarators(text):
    """The declared names of 'T a, b[3], *c' (what follows the extern)."""
    names = []
    for p in split_top(text):
        p = re.sub(r"\[[^\]]*\]", "", p)   # array bounds
        p = re.sub(r"\{.*\}|=.*", "", p)   # initializers
        m = re.search(r"(\w+)\s*$", p.strip())
        if m:
            names.append(m.group(1))
    return names


def header_declarations(src_root):
    """Name -> the headers under src_root that declare it extern or define it inline."""
    declared = defaultdict(set)
    for root, _dirs, files in os.walk(src_root):
        for f in files:
            if not f.endswith(".h"):
                continue
            path = os.path.join(root, f)
            with open(path, encoding="utf-8", errors="replace") as fh:
                text = re.sub(r"//[^\n]*", "", fh.read())
            rel = os.path.relpath(path, os.path.dirname(src_root))
            for m in EXTERN.finditer(text):
                for name in declarators(m.group(1)):
                    declared[name].add(rel)
            for m in INLINE_VAR.finditer(text):
                declared[m.group(1)].add(rel)
    return declared


KEYWORDS = {"return", "case", "else", "delete", "sizeof", "throw", "co_return", "new", "goto",
            "do", "typeid", "decltype", "alignof", "not", "and", "or"}


def const_definition(source, name):
    """True when the definition of name in the source file is a const object (one with a
    constructor sits in .bss, yet no thread writes it): the declarator after the last '*'
    of its type says const, or constexpr."""
    try:
        with open(source, encoding="utf-8", errors="replace") as fh:
            text = re.sub(r"//[^\n]*", "", fh.read())
        text = re.sub(r"^\s*#[^\n]*", "", text, flags=re.M)  # preprocessor lines
    except OSError:
        return False
    pattern = re.compile(r"(?:^|[;{}])\s*([^;{}()=]*?)\b" + re.escape(name) +
                         r"\b\s*(?:\[[^\]]*\]\s*)*[({=;]")
    for m in pattern.finditer(text):
        kind = " ".join(m.group(1).split())
        words = re.findall(r"\w+", kind)
        if not words or words[-1] in KEYWORDS or kind.startswith("#") or kind.endswith(("::", ".", "->")):
            continue
        if not re.fullmatch(r"[\w:<>,\s\*&]+", kind):
            continue
        return "constexpr" in words or "const" in re.findall(r"\w+", kind.split("*")[-1])
    return False


def drop_constants(records, src_root):
    """Splits off the const objects: (mutable records, const records)."""
    root = os.path.dirname(src_root)
    mutable, constant = [], []
    for r in records:
        last = re.sub(r".*::", "", r["name"])
        (constant if const_definition(os.path.join(root, r["file"]), last) else mutable).append(r)
    return mutable, constant


def mark_shared(records, src_root):
    declared = header_declarations(src_root)
    for r in records:
        last = re.sub(r".*::", "", r["name"])
        r["headers"] = sorted(declared.get(last, ())) if not r["local"] and "()" not in r["name"] else []


def summary(records):
    total = len(records)
    named = sum(1 for r in records if re.sub(r".*::", "", r["name"]).startswith("g_"))
    files = len({r["file"] for r in records})
    shared = [r for r in records if r["headers"]]
    headers = len({h for r in shared for h in r["headers"]})
    local = sum(1 for r in records if "()::" in r["name"])
    tls = sum(1 for r in records if r["thread_local"])
    return (f"{total} mutable globals ({named} named g_*) in {files} files; "
            f"{len(shared)} shared through {headers} headers; "
            f"{total - local} at namespace or class scope, {local} function-local statics, "
            f"{tls} thread_local")


# ---- The table --------------------------------------------------------------------------

ROW = re.compile(r"^\|\s*`([^`]+)`\s*\|\s*`([^`]+)`\s*\|(.*)\|\s*$")


def read_table(path):
    """(lines, rows): rows maps (name, file) to the cells after the file and the line index."""
    with open(path, encoding="utf-8") as fh:
        lines = fh.read().split("\n")
    rows = {}
    for i, line in enumerate(lines):
        m = ROW.match(line)
        if m:
            cells = [c.strip() for c in m.group(3).split("|")]
            rows[(m.group(1), m.group(2))] = (cells, i)
    return lines, rows


def skeleton_row(r):
    return f"| `{r['name']}` | `{r['file']}` | {UNFILLED} | {UNFILLED} | {UNFILLED} |"


def row_problems(key, cells):
    name, file = key
    where = f"{name} ({file})"
    if len(cells) != len(COLUMNS) - 2:
        return [f"{where}: {len(cells) + 2} columns, the table has {len(COLUMNS)}"]
    written, read, guard = cells
    problems = []
    if UNFILLED in (written, read, guard) or not all((written, read, guard)):
        return [f"{where}: row not filled in"]
    for column, value in (("Written by", written), ("Read by", read)):
        for thread in split_top(value):
            thread = re.sub(r"\s*\(.*\)$", "", thread.strip())
            if thread not in THREADS:
                problems.append(f"{where}: {column} names '{thread}', not one of {', '.join(THREADS)}")
    if not any(guard.startswith(g) for g in GUARDS):
        problems.append(f"{where}: guard '{guard}' begins with none of: {'; '.join(GUARDS)}")
    return problems


def check(records, table, stale_is_error):
    _lines, rows = read_table(table)
    built = {(r["name"], r["file"]): r for r in records}
    missing = [r for k, r in built.items() if k not in rows]
    stale = [k for k in rows if k not in built]
    problems = [p for k, (cells, _i) in rows.items() for p in row_problems(k, cells)]
    ok = True
    if missing:
        ok = False
        print(f"{table} lacks {len(missing)} mutable globals of the build; their rows:")
        for r in missing:
            print(skeleton_row(r))
    if stale:
        print(f"{table} names {len(stale)} globals the build no longer holds:")
        for name, file in stale:
            print(f"  {name} ({file})")
        for (name, file), (_n, old) in moved_rows(rows, built):
            print(f"  {name} moved from {old} to {file} (--update carries its row over)")
        ok = ok and not stale_is_error
    if problems:
        ok = False
        print(f"{table}: {len(problems)} rows to correct:")
        for p in problems:
            print(f"  {p}")
    if ok:
        print(f"{table} names every mutable global of the build ({len(built)})")
    else:
        print("Refresh: scripts/list-globals.py --update " + table + " and fill in the TODO cells")
    return ok


def moved_rows(rows, built):
    """(new key, old key) for the globals that only changed file: one row of that name is
    gone and one global of that name is new."""
    gone = defaultdict(list)
    for k in rows:
        if k not in built:
            gone[k[0]].append(k)
    new = defaultdict(list)
    for k in built:
        if k not in rows:
            new[k[0]].append(k)
    return [(new[n][0], gone[n][0]) for n in new if len(new[n]) == 1 and len(gone.get(n, ())) == 1]


def update(records, table):
    """Drops the rows of globals that are gone and adds skeleton rows for new ones, in
    order of file and name; the rows that stay keep their cells, and so does the row of
    a global that only moved to another file."""
    lines, rows = read_table(table)
    built = {(r["name"], r["file"]): r for r in records}
    row_lines = sorted(i for _c, i in rows.values())
    if not row_lines:
        sys.exit(f"list-globals: {table} has no table rows to update")
    first, last = row_lines[0], row_lines[-1]
    kept = {k: lines[i] for k, (_c, i) in rows.items() if k in built}
    moved = moved_rows(rows, built)
    for (name, file), old in moved:
        kept[(name, file)] = f"| `{name}` | `{file}` | " + " | ".join(rows[old][0]) + " |"
    for k, r in built.items():
        kept.setdefault(k, skeleton_row(r))
    body = [kept[k] for k in sorted(kept, key=lambda k: (k[1], k[0]))]
    lines[first:last + 1] = body
    with open(table, "w", encoding="utf-8") as fh:
        fh.write("\n".join(lines))
    added = sum(1 for k in built if k not in rows) - len(moved)
    dropped = sum(1 for k in rows if k not in built) - len(moved)
    print(f"{table}: {added} rows added (to fill in), {len(moved)} moved with their file, "
          f"{dropped} rows dropped")


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(here, "build", "test"),
                    help="the build tree whose libraries are read (default build/test)")
    ap.add_argument("--source", default=here, help="the source tree (default: this one)")
    ap.add_argument("--summary", action="store_true", help="print the counts only")
    ap.add_argument("--check", metavar="TABLE", help="compare with the table; exit 1 on a difference")
    ap.add_argument("--skeleton", metavar="TABLE", help="print the rows the table lacks")
    ap.add_argument("--update", metavar="TABLE", help="rewrite the table's rows")
    ap.add_argument("--no-stale", action="store_true",
                    help="with --check: a row whose global the build lacks is no error")
    args = ap.parse_args()

    src_root = os.path.join(os.path.abspath(args.source), "src")
    records, constants = drop_constants(scan(args.build, src_root), src_root)
    mark_shared(records, src_root)

    if args.check:
        sys.exit(0 if check(records, args.check, not args.no_stale) else 1)
    if args.skeleton:
        _lines, rows = read_table(args.skeleton)
        for r in records:
            if (r["name"], r["file"]) not in rows:
                print(skeleton_row(r))
        return
    if args.update:
        update(records, args.update)
        return
    if not args.summary:
        width = max(len(r["name"]) for r in records)
        for r in records:
            shared = ("  extern in " + ", ".join(r["headers"])) if r["headers"] else ""
            print(f"{r['name']:<{width}}  {r['file']}{shared}")
    print(summary(records))
    if constants and not args.summary:
        print(f"Left out, const objects with a constructor (in .bss, never written after it): "
              + ", ".join(f"{r['name']} ({r['file']})" for r in constants))


if __name__ == "__main__":
    main()
