"""The shape of C++ source text as tools/check_floors.py reads it: comments
and literals blanked, and the functions with the lines they span. A reader
for this project's code (clang-formatted, Google style), not a parser."""
import re

TOKEN = re.compile(r"[A-Za-z_]\w*|::|\d[\w.']*|[=!<>]=|->|&&|\|\||\S")
IDENTIFIER = re.compile(r"[A-Za-z_]")


def _digit_separator(text, i):
    """The quote at `i` parts the digits of a number, as in 1'000."""
    return (text[i] == "'" and 0 < i < len(text) - 1 and text[i - 1].isdigit() and
            text[i + 1].isalnum())


def blank(text, keep_strings=False, keep_preprocessor=False):
    """`text` with comments blanked (and, unless kept, string and character
    literals and preprocessor lines), every line break kept, so that a
    position still gives its line."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#" and not keep_preprocessor:
            while i < n and text[i] != "\n":
                if text.startswith("\\\n", i):
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        line_start = c == "\n"
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
            continue
        raw = re.match(r'R"([^(\s]*)\(', text[i:i + 20]) if c == "R" else None
        if raw and not (i and (text[i - 1].isalnum() or text[i - 1] == "_")):
            end = text.find(")" + raw.group(1) + '"', i)
            j = n if end < 0 else end + len(raw.group(1)) + 2
        elif c in "\"'" and not _digit_separator(text, i):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
        else:
            out.append(c)
            i += 1
            continue
        literal = text[i:j]
        out.append(literal if keep_strings else re.sub(r"[^\n]", " ", literal))
        i = j
    return "".join(out)


def _initialiser_brace(words):
    """A brace after a member's name in a constructor's initialiser list,
    `) : a_(x), b_{y}`: not the body yet."""
    if not words or not (IDENTIFIER.match(words[-1]) or words[-1] == ">"):
        return False
    return any(words[k] == ":" and words[k - 1] == ")" for k in range(1, len(words)))


def _brace_kind(words, start_line):
    """What a brace at namespace or class scope opens, from the words before
    it: a scope, a function's body (its name and first line) or anything
    else (an initialiser, an enum)."""
    head = words[0] if words else ""
    if head == "template" and "(" not in words:
        head = next((w for w in words if w in ("class", "struct", "union")), head)
    if head == "namespace" or (head in ("class", "struct", "union", "extern") and "(" not in words):
        return "scope"
    if "(" not in words or head in ("enum", "class", "struct", "union"):
        return "other"
    paren = words.index("(")
    if "=" in words[:paren] and "operator" not in words[:paren]:
        return "other"
    k = paren - 1
    name = words[k]
    if k >= 1 and words[k - 1] == "operator":
        k -= 1
        name = "operator" + name
    while k >= 2 and words[k - 1] == "::":
        name = words[k - 2] + "::" + name
        k -= 2
    return ("function", name, start_line)


def functions(text):
    """(name, first line, last line) of every function defined at namespace
    or class scope, from the first line of its signature to its closing
    brace; lambdas and local classes count as lines of their function."""
    code = blank(text)
    tokens = [(m.group(), code.count("\n", 0, m.start()) + 1) for m in TOKEN.finditer(code)]
    found = []
    stack = []      # what each open brace opened
    statement = []  # the words since the last ; { or } at namespace or class scope
    depth = 0       # open parentheses and brackets
    for word, line in tokens:
        inside = any(k != "scope" and k != "init" for k in stack)
        if word in "([":
            depth += 1
        elif word in ")]":
            depth -= 1
        if word == "{":
            words = [w for w, _ in statement]
            if inside or depth:
                stack.append("other")
            elif (stack and stack[-1] == "init") or _initialiser_brace(words):
                stack.append("init")
                statement.append((word, line))
            else:
                stack.append(_brace_kind(words, statement[0][1] if statement else line))
                statement = []
        elif word == "}":
            kind = stack.pop() if stack else "other"
            if isinstance(kind, tuple):
                found.append((kind[1], kind[2], line))
            if kind == "init":
                statement.append((word, line))
            else:
                statement = []
        elif word == ";" and not depth:
            statement = []
        elif not inside:
            statement.append((word, line))
    return found
