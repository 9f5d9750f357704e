#!/usr/bin/env python3
"""The floors test's own readers on small pieces of C++: every function found
with the lines it spans (so that a function the reader lost could not pass
for a short one), a long one named, and a small tool found outside its home
in code but not in a comment."""
import pathlib
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import check_floors  # noqa: E402
from cpp_shape import functions  # noqa: E402

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


# Each piece, with the functions in it: name, first and last line.
PIECES = [
    ("plain, and a signature over two lines",
     "int A() { return 1; }\n"
     "std::string B(int x,\n"
     "              int y) {\n"
     "  return {};\n"
     "}\n",
     [("A", 1, 1), ("B", 2, 5)]),
    ("members, qualified, const and in a class",
     "namespace hop {\n"
     "struct S {\n"
     "  int Get() const { return v_; }\n"
     "  int v_ = 0;\n"
     "};\n"
     "bool S::Put(int v) noexcept {\n"
     "  v_ = v;\n"
     "  return true;\n"
     "}\n"
     "}  // namespace hop\n",
     [("Get", 3, 3), ("S::Put", 6, 9)]),
    ("a constructor with braces in its initialiser list",
     "Thing::Thing(int n) : a_{n}, b_(n), c_{{1, 2}} {\n"
     "  Start();\n"
     "}\n",
     [("Thing::Thing", 1, 3)]),
    ("lambdas, local classes and braces in literals belong to their function",
     "void Outer() {\n"
     "  auto f = [](int x) { return x; };\n"
     "  struct Local { int F() { return 1; } };\n"
     "  const char* s = \"{ not a brace\";\n"
     "  char c = '{';\n"
     "  const char* r = R\"(}{)\";\n"
     "  // }\n"
     "  /* { */\n"
     "}\n"
     "int After() { return 1'000; }\n",
     [("Outer", 1, 9), ("After", 10, 10)]),
    ("tables, enums and macros are no functions",
     "enum class Mode { A, B };\n"
     "const Rule Rules[] = {{\"a\", [](int x) { return x; }}};\n"
     "static const std::vector<int> v = {1, 2};\n"
     "#define BODY(x) { return x; }\n"
     "EM_JS(int, page_call, (), {\n"
     "  return Module.page.call() ? 1 : 0;\n"
     "});\n"
     "extern \"C\" int exported(int n) {\n"
     "  return n;\n"
     "}\n"
     "extern \"C\" {\n"
     "int inside() { return 2; }\n"
     "}\n",
     [("exported", 8, 10), ("inside", 12, 12)]),
    ("templates and operators",
     "template <typename T>\n"
     "T Twice(T t) {\n"
     "  return t + t;\n"
     "}\n"
     "bool operator==(const A& a, const B& b) { return true; }\n"
     "X& X::operator=(const X& o) {\n"
     "  return *this;\n"
     "}\n",
     [("Twice", 1, 4), ("operator==", 5, 5), ("X::operator=", 6, 8)]),
]

for what, text, expected in PIECES:
    check(functions(text) == expected, f"{what}: {functions(text)} instead of {expected}")

body = "int Long() {\n" + "  ++n;\n" * 78 + "}\n"  # 80 lines, at the limit
check(check_floors.long_functions("solve/a.cpp", body) == [], "a function of 80 lines is named")
longer = "int Long() {\n" + "  ++n;\n" * 79 + "}\n"
named = check_floors.long_functions("solve/a.cpp", longer)
check(len(named) == 1 and "Long is 81 lines" in named[0], f"a function of 81 lines: {named}")
for rel in ("sim/a.cpp", "replay/a.cpp", "programs/a.cpp", "services/replay_file.cpp"):
    check(len(check_floors.long_functions(rel, longer)) == 1, f"{rel}: a long function is let pass")

code = ("// 16777619 in a comment is no hash\n"
        "uint32_t h = 2166136261u;\n"
        "const char* d = \"0123456789abcdef\";\n"
        "#include <nettle/sha2.h>\n")
found = check_floors.second_homes("services/a.cpp", code)
check(len(found) == 3 and all(":1:" not in f for f in found),
      f"small tools outside their homes: {found}")
check(check_floors.second_homes("core/fnv.h", "uint32_t h = 2166136261u;\n") == [],
      "a tool in its home is named")
continues = "bool c = (static_cast<unsigned char>(b) & 0xC0) == 0x80;\n"
check(len(check_floors.second_homes("platform/win/console.cpp", continues)) == 1,
      "a UTF-8 continuation byte test outside core/utf8.h is let pass")
check(check_floors.second_homes("core/utf8.h", continues) == [], "UTF-8 in its home is named")

if failures:
    print(f"{len(failures)} failures")
    sys.exit(1)
print("the floors test's readers read every piece")
