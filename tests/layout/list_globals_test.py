#!/usr/bin/env python3
"""The globals tool's own cases: the names it shows, the const objects it leaves out,
the header declarations it finds, and what --check and --update do with a table."""

import contextlib
import importlib.util
import io
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SPEC = importlib.util.spec_from_file_location(
    "list_globals", os.path.join(HERE, "..", "..", "scripts", "list-globals.py"))
lg = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(lg)

HEAD = "| Name | File | Written by | Read by | Guard |\n|---|---|---|---|---|\n"


def record(name, file="src/a/a.cpp"):
    return dict(name=name, file=file, headers=[], local=True, thread_local=False)


class Names(unittest.TestCase):
    def test_readable(self):
        cases = [
            ("(anonymous namespace)::g_x", "g_x"),
            ("l_bindir[abi:cxx11]", "l_bindir"),
            ("(anonymous namespace)::TagsOf(std::__cxx11::basic_string<char> const&)::cached",
             "TagsOf()::cached"),
            ("Mp3ScaleSamples(std::span<int, 18446744073709551615ul>, int)::avx2",
             "Mp3ScaleSamples()::avx2"),
        ]
        for demangled, shown in cases:
            self.assertEqual(lg.readable(demangled), shown, demangled)


class Constants(unittest.TestCase):
    def test_const_definition(self):
        cases = [
            ("const wxColour kOn(1, 2, 3);\n", "kOn", True),
            ("const wxString kModes[] = {\"a\", \"b\"};\n", "kModes", True),
            ("const char* g_name = nullptr;\n", "g_name", False),  # the pointer is mutable
            ("const char* const kName = \"x\";\n", "kName", True),
            ("void f() {\n#if defined(X)\n  static const bool has = g();\n#endif\n}\n", "has", True),
            ("std::string g_s;\nvoid f() { g_s = \"a\"; }\n", "g_s", False),
            ("void f() {\n  static bool warned = false;\n  return warned;\n}\n", "warned", False),
        ]
        with tempfile.TemporaryDirectory() as d:
            for text, name, const in cases:
                path = os.path.join(d, "x.cpp")
                with open(path, "w") as f:
                    f.write(text)
                self.assertEqual(lg.const_definition(path, name), const, text)


class Headers(unittest.TestCase):
    def test_declarations(self):
        with tempfile.TemporaryDirectory() as d:
            src = os.path.join(d, "src")
            os.makedirs(os.path.join(src, "a"))
            with open(os.path.join(src, "a", "a.h"), "w") as f:
                f.write("extern int g_a, g_b[4];\n"
                        "extern std::atomic<int32_t> g_c;  // extern g_not\n"
                        "extern \"C\" {\nint f(int);\n}\n"
                        "inline std::atomic<int> g_d{0};\n"
                        "inline constexpr int kE = 1;\n")
            found = lg.header_declarations(src)
        for name in ("g_a", "g_b", "g_c", "g_d"):
            self.assertEqual(found[name], {"src/a/a.h"}, name)
        for name in ("g_not", "f", "kE"):
            self.assertNotIn(name, found)


class Table(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "GLOBALS.md")

    def tearDown(self):
        self.dir.cleanup()

    def write(self, rows):
        with open(self.path, "w") as f:
            f.write("# Globals\n\n" + HEAD + "\n".join(rows) + "\n\nAfter the table.\n")

    def check(self, records, stale_is_error=True):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            ok = lg.check(records, self.path, stale_is_error)
        return ok, out.getvalue()

    def test_check(self):
        good = "| `g_a` | `src/a/a.cpp` | GUI | GUI, play (at song start) | atomic |"
        cases = [
            # rows, globals built, passes, a text the report holds
            ([good], ["g_a"], True, "names every mutable global of the build (1)"),
            ([good], ["g_a", "g_b"], False, "| `g_b` | `src/a/a.cpp` | TODO | TODO | TODO |"),
            ([good, "| `g_gone` | `src/a/a.cpp` | GUI | GUI | atomic |"], ["g_a"], False,
             "g_gone (src/a/a.cpp)"),
            (["| `g_a` | `src/a/a.cpp` | TODO | GUI | atomic |"], ["g_a"], False, "not filled in"),
            (["| `g_a` | `src/a/a.cpp` | GUI | GUI | by luck |"], ["g_a"], False, "guard 'by luck'"),
            (["| `g_a` | `src/a/a.cpp` | reader | GUI | atomic |"], ["g_a"], False,
             "names 'reader'"),
            (["| `g_a` | `src/a/a.cpp` | GUI | atomic |"], ["g_a"], False, "4 columns"),
        ]
        for rows, built, passes, text in cases:
            self.write(rows)
            ok, report = self.check([record(n) for n in built])
            self.assertEqual(ok, passes, rows)
            self.assertIn(text, report, rows)
        # An optimised build may lack a global of the sources.
        self.write([good, "| `g_folded` | `src/a/a.cpp` | GUI | GUI | atomic |"])
        self.assertTrue(self.check([record("g_a")], stale_is_error=False)[0])

    def test_update_keeps_filled_rows(self):
        self.write(["| `g_z` | `src/b/b.cpp` | GUI | GUI | GUI thread only |",
                    "| `g_gone` | `src/a/a.cpp` | GUI | GUI | atomic |",
                    "| `g_a` | `src/a/a.cpp` | play | any | lock g_m |"])
        with contextlib.redirect_stdout(io.StringIO()):
            lg.update([record("g_a"), record("g_new", "src/a/a.cpp"), record("g_z", "src/b/b.cpp")],
                      self.path)
        with open(self.path) as f:
            text = f.read()
        self.assertEqual(text, "# Globals\n\n" + HEAD +
                         "| `g_a` | `src/a/a.cpp` | play | any | lock g_m |\n"
                         "| `g_new` | `src/a/a.cpp` | TODO | TODO | TODO |\n"
                         "| `g_z` | `src/b/b.cpp` | GUI | GUI | GUI thread only |\n"
                         "\nAfter the table.\n")

    def test_update_carries_a_moved_global_over(self):
        # g_a moved to another file; g_b is in two files now, so its new rows are unknown.
        self.write(["| `g_a` | `src/old/a.cpp` | play | any | lock g_m |",
                    "| `g_b` | `src/old/b.cpp` | GUI | GUI | atomic |"])
        with contextlib.redirect_stdout(io.StringIO()):
            lg.update([record("g_a", "src/new/a.cpp"), record("g_b", "src/x/b.cpp"),
                       record("g_b", "src/y/b.cpp")], self.path)
        _lines, rows = lg.read_table(self.path)
        self.assertEqual(rows[("g_a", "src/new/a.cpp")][0], ["play", "any", "lock g_m"])
        self.assertEqual(rows[("g_b", "src/x/b.cpp")][0], ["TODO"] * 3)
        self.assertEqual(rows[("g_b", "src/y/b.cpp")][0], ["TODO"] * 3)
        self.assertNotIn(("g_b", "src/old/b.cpp"), rows)


if __name__ == "__main__":
    sys.exit(unittest.main(verbosity=1))
