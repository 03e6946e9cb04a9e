#!/usr/bin/env python3
"""The error codes have one name each, in base/error_codes.h.

  error_codes.py names  every name lies in 1000..1304, names and codes are
                        unique, every code with a message has a name, and the
                        text beside each name is the start of the message the
                        error table gives its code.
  error_codes.py bare   no source writes an error code as a bare number, nor
                        defines a second name for one: a number from 1000 to
                        1304 that is returned, raised, assigned to or compared
                        with an error variable, or that a constant is defined
                        as, is reported with its file and line.

Numbers that are no error codes (sizes, rates, bounds, file modes) stay as
they are: only the contexts above count. Comments and strings are ignored.
"""
import os
import re
import sys

FIRST, LAST = 1000, 1304
HEADER = "base/error_codes.h"
SOURCE_FOLDERS = ["base", "vm", "gfx", "player", "objects", "libs", "sound",
                  "transitions", "app", "rexx", "tools"]

NAME_LINE = re.compile(r'^constexpr int32_t (ZV_ERR_\w+) = (\d+);\s*//\s*(.*)$')
CODE = re.compile(r'(?<![\w.])(1[0-2]\d\d|130[0-4])(?![\w.])')
# A variable that holds an error code.
ERROR_VARIABLE = re.compile(r'(?i)^(code|error|err|rc|result|made|status|\w*error|\w*code)$')
# A function or macro that raises or reports an error code.
RAISING_CALL = re.compile(r'(?i)(raise|error|fail|throw)')
# A constant that holds a number of the same range and is no error code.
NOT_A_CODE = re.compile(r'(?i)SIZE|MAX|POOL|FRAMES|SOUNDS|GRP|BYTES|HEADER|SIGNATURE|ROUNDS|POINTS|'
                        r'CACHE_TEXT|(FIRST|LAST)_ERROR_CODE')
# Words that make a constant an error code whatever else its name says.
ERROR_WORDS = re.compile(r"(^|_)(ERR|NO|NOT|BAD|CANNOT|WRONG|MISSING|FAIL|INVALID)_|_(FAILED|MISSING)$")
DEFINITION = re.compile(r'\b(\w+)\s*=\s*$')


def _counts_something(name):
    return ERROR_WORDS.search(name) is None and NOT_A_CODE.search(name) is not None


def error_names(root):
    """(name, code, comment, line number) of every name in the header."""
    names = []
    with open(os.path.join(root, HEADER)) as header:
        for number, line in enumerate(header, 1):
            m = NAME_LINE.match(line.rstrip("\n"))
            if m:
                names.append((m.group(1), int(m.group(2)), m.group(3), number))
    return names


def strip_comments_and_strings(text):
    """The text with comments and the insides of literals blanked: every
    offset and line stays where it was."""
    out, i, n = [], 0, len(text)

    def blank(part):
        return re.sub(r"[^\n]", " ", part)

    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(blank(text[i:j]))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(blank(text[i:j]))
            i = j
        elif text[i] in "\"'":
            quote, j = text[i], i + 1
            while j < n and text[j] != quote and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j, n - 1)
            out.append(quote + blank(text[i + 1:j]) + text[j])
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def _statement_start(text, at):
    return max(text.rfind(";", 0, at), text.rfind("{", 0, at), text.rfind("}", 0, at)) + 1


def _previous_token(text, at):
    before = text[:at].rstrip()
    for token in ("==", "!=", "return", "(", ",", "?", ":", "="):
        if before.endswith(token):
            if token == "=" and before[-2:-1] in "=!<>+-*/%&|^":
                return None
            if token == "return" and re.search(r"\w", before[-7:-6] or " "):
                return None
            if token == ":" and before.endswith("::"):
                return None
            return token
    return None


def _next_token(text, at):
    after = text[at:].lstrip()
    for token in ("==", "!=", ";", ")", ",", ":", "}"):
        if after.startswith(token):
            return token
    return None


def _open_call(text, start, at):
    """The name before the innermost bracket still open at `at`, else None."""
    depth = 0
    for i in range(at - 1, start - 1, -1):
        c = text[i]
        if c == ")":
            depth += 1
        elif c == "(":
            if depth == 0:
                m = re.search(r"(\w+)\s*$", text[:i])
                return m.group(1) if m else ""
            depth -= 1
    return None


def _operand(text, at, forward):
    """The identifier compared with the number at `at` (the last of a -> chain)."""
    if forward:
        m = re.match(r"\s*[!=]=\s*\*?([\w.>-]+)", text[at:])
        return re.split(r"->|\.", m.group(1))[-1] if m else ""
    m = re.search(r"([\w.>-]+)\s*[!=]=\s*$", text[:at])
    return re.split(r"->|\.", m.group(1))[-1] if m else ""


def _assigned(statement):
    """The variable a statement assigns to at its top level, else None."""
    depth = 0
    for i, c in enumerate(statement):
        if c in "([":
            depth += 1
        elif c in ")]":
            depth -= 1
        elif c == "=" and depth == 0 and statement[i + 1:i + 2] != "=" and statement[i - 1:i] not in "=!<>+-*/%&|^":
            m = re.search(r"(\w+)\s*(\[[^\]]*\])?\s*$", statement[:i])
            return m.group(1) if m else None
    return None


def error_code_uses(text):
    """(offset, kind) of every number in `text` (stripped) that is an error code."""
    found = []
    for m in CODE.finditer(text):
        at, end = m.start(), m.end()
        prev, nxt = _previous_token(text, at), _next_token(text, end)
        start = _statement_start(text, at)
        statement = text[start:at].strip()
        kind = None
        if prev in ("==", "!=") and ERROR_VARIABLE.match(_operand(text, at, False)):
            kind = "compared"
        elif nxt in ("==", "!=") and ERROR_VARIABLE.match(_operand(text, end, True)):
            kind = "compared"
        elif prev in ("return", "?", ":", "=", "(", ",") and nxt in (";", ":", ")", ",", "}"):
            call = _open_call(text, start, at)
            returned = [r for r in re.finditer(r"\breturn\b", text[start:at])]
            if returned and prev in ("return", "?", ":") and _open_call(text, start + returned[-1].end(), at) is None:
                kind = "returned"
            elif call and RAISING_CALL.search(call) and prev in ("(", ",", "?", ":"):
                kind = "raised"
            elif prev == "=" and nxt in (",", "}") and re.search(r"\benum\b[^;{}]*\{\s*$", text[:start]):
                name = DEFINITION.search(text[start:at]).group(1)
                if not _counts_something(name):
                    kind = "defined"
            elif prev in ("=", "?", ":") and call is None:
                # The variable right before this "=", or the one the whole
                # statement assigns to when the number is a branch of "?:".
                before = DEFINITION.search(text[start:at])
                name = (before.group(1) if before else None) if prev == "=" else _assigned(text[start:at])
                if name and ERROR_VARIABLE.match(name):
                    kind = "assigned"
                elif name and prev == "=" and nxt == ";" and not _counts_something(name) \
                        and re.match(r"(?:(?:static|constexpr|const|inline)\s+)+(?:int32_t|int|long)\s+\w+\s*=\s*$",
                                     statement):
                    kind = "defined"
        if kind:
            found.append((at, kind))
    return found


def source_files(root):
    for top in SOURCE_FOLDERS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith((".cpp", ".h", ".c")):
                    yield os.path.relpath(os.path.join(folder, name), root)


def check_names(root):
    names = error_names(root)
    table = message_table(root)
    bad = []
    seen_names, seen_codes = set(), set()
    for name, code, comment, line in names:
        where = f"{HEADER}:{line}: {name}"
        if not FIRST <= code <= LAST:
            bad.append(f"{where} = {code} lies outside {FIRST}..{LAST}")
        if name in seen_names or code in seen_codes:
            bad.append(f"{where} = {code} names a code or uses a name twice")
        seen_names.add(name)
        seen_codes.add(code)
        text = table.get(code)
        if text is None:
            expected = SPECIAL_TEXTS.get(code)
            if comment != expected:
                bad.append(f"{where}: the code has no message; its comment should read {expected}")
            continue
        first = text.split("\\n")[0]
        said = comment[1:-1] if comment.startswith('"') and comment.endswith('"') else None
        if said is None or not (said == first or (said.endswith("...") and first.startswith(said[:-3]))):
            bad.append(f'{where}: the comment {comment} is not the start of the message "{first}"')
    for code, text in sorted(table.items()):
        if text is not None and code not in seen_codes:
            bad.append(f'{HEADER}: no name for {code} "{text.split(chr(92) + "n")[0]}"')
    for code in SPECIAL_TEXTS:
        if code not in seen_codes:
            bad.append(f"{HEADER}: no name for {code}")
    return bad


# Codes without a message id: their comment says where their text comes from.
SPECIAL_TEXTS = {
    1064: "the text in ErrorArgText, shown as it is",
    1238: "the text in ErrorArgText, shown as it is",
    1264: '"Internal error! (code 1264)"',
}


def message_table(root):
    """code -> the message text (escapes as written) or None, from the tables."""
    with open(os.path.join(root, "player/error_table.cpp")) as f:
        table = f.read()
    start = table.index("= {", table.index("ErrorMessageIds"))
    body = re.sub(r"/\*.*?\*/", "", table[start:table.index("};", start)])
    ids = [None if token == "NONE" else int(token) for token in re.findall(r"\bNONE\b|\b\d+\b", body)]
    with open(os.path.join(root, "platform/locale/message_table.cpp")) as f:
        messages_source = f.read()
    messages = {}
    for m in re.finditer(r'\{(\d+),\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\}', messages_source):
        messages.setdefault(int(m.group(1)), "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(2))))
    if len(ids) != LAST - FIRST + 1:
        raise SystemExit(f"player/error_table.cpp holds {len(ids)} entries, not {LAST - FIRST + 1}")
    return {FIRST + i: (messages.get(id_) if id_ is not None else None) for i, id_ in enumerate(ids)}


def check_bare(root):
    bad = []
    for path in source_files(root):
        if path == HEADER:
            continue
        with open(os.path.join(root, path), errors="replace") as f:
            text = strip_comments_and_strings(f.read())
        for at, kind in error_code_uses(text):
            line = text.count("\n", 0, at) + 1
            bad.append(f"{path}:{line}: error code {CODE.match(text, at).group(1)} {kind} as a bare number")
    return bad


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    mode = sys.argv[1] if len(sys.argv) > 1 else ""
    if mode == "names":
        bad = check_names(root)
    elif mode == "bare":
        bad = check_bare(root)
    else:
        raise SystemExit("usage: error_codes.py names|bare")
    for line in bad:
        print(line, file=sys.stderr)
    if mode == "bare" and bad:
        print(f"use the names in {HEADER}", file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
