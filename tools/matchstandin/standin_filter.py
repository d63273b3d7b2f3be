"""The game-list filter the master server applies: comparisons of keys with texts, numbers or other
keys (=, !=, <>, <, <=, >, >=, "is null", "is not null", "like" with % and _), joined by and / or /
not and parentheses. A filter that cannot be read is refused as a whole (the list reports an error),
never half applied.
"""
import re

MAX_FILTER = 256
MAX_DEPTH = 16
_TOKEN = re.compile(r"\s*(?:(?P<number>-?\d+(?:\.\d+)?)|(?P<text>'[^']*')|(?P<name>[A-Za-z_][A-Za-z0-9_]*)"
                    r"|(?P<op><>|!=|<=|>=|=|<|>|\(|\)))")


class FilterError(Exception):
    pass


def _tokens(text):
    at = 0
    out = []
    text = text.rstrip()
    while at < len(text):
        m = _TOKEN.match(text, at)
        if m is None or m.end() == at:
            raise FilterError("cannot read the filter at %d" % at)
        at = m.end()
        kind = m.lastgroup
        out.append((kind, m.group(kind)))
    return out


def _number(text):
    try:
        return float(text)
    except (TypeError, ValueError):
        return None


def _like(value, pattern):
    expression = "".join(".*" if c == "%" else "." if c == "_" else re.escape(c) for c in pattern)
    return re.fullmatch(expression, value, re.IGNORECASE | re.DOTALL) is not None


def _compare(op, left, right):
    if left is None or right is None:
        return False
    a, b = _number(left), _number(right)
    if a is None or b is None:
        a, b = left.lower(), right.lower()
    return {"=": a == b, "!=": a != b, "<>": a != b, "<": a < b, "<=": a <= b, ">": a > b, ">=": a >= b}[op]


def compile_filter(text):
    """A predicate over a key lookup (name -> value or None); FilterError when the text is not a filter."""
    if len(text) > MAX_FILTER:
        raise FilterError("the filter is too long")
    tokens = _tokens(text)
    if not tokens:
        return lambda keys: True
    position = [0]

    def peek(word=None):
        if position[0] >= len(tokens):
            return None
        kind, value = tokens[position[0]]
        if word is not None:
            return value if value.lower() == word else None
        return tokens[position[0]]

    def take():
        if position[0] >= len(tokens):
            raise FilterError("the filter ends too soon")
        position[0] += 1
        return tokens[position[0] - 1]

    def operand():
        kind, value = take()
        if kind == "number":
            return lambda keys: value
        if kind == "text":
            return lambda keys: value[1:-1]
        if kind == "name":
            return lambda keys: keys(value)
        raise FilterError("a value is missing")

    def comparison(depth):
        if peek("not"):
            take()
            inner = comparison(depth + 1)
            return lambda keys: not inner(keys)
        if peek() == ("op", "("):
            if depth >= MAX_DEPTH:
                raise FilterError("the filter nests too deep")
            take()
            inner = disjunction(depth + 1)
            if take() != ("op", ")"):
                raise FilterError("a parenthesis is not closed")
            return inner
        left = operand()
        if peek("is"):
            take()
            negate = bool(peek("not"))
            if negate:
                take()
            if take()[1].lower() != "null":
                raise FilterError("'is' needs null")
            return (lambda keys: keys_value(left, keys) is not None) if negate else \
                (lambda keys: keys_value(left, keys) is None)
        if peek("like"):
            take()
            right = operand()
            return lambda keys: _like(left(keys) or "", right(keys) or "")
        kind, op = take()
        if kind != "op" or op in "()":
            raise FilterError("a comparison is missing")
        right = operand()
        return lambda keys: _compare(op, left(keys), right(keys))

    def keys_value(getter, keys):
        value = getter(keys)
        return None if value is None or value == "" else value

    def conjunction(depth):
        parts = [comparison(depth)]
        while peek("and"):
            take()
            parts.append(comparison(depth))
        return lambda keys: all(p(keys) for p in parts)

    def disjunction(depth):
        parts = [conjunction(depth)]
        while peek("or"):
            take()
            parts.append(conjunction(depth))
        return lambda keys: any(p(keys) for p in parts)

    predicate = disjunction(0)
    if position[0] != len(tokens):
        raise FilterError("the filter has more after its end")
    return predicate
