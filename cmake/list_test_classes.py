"""Print the unittest classes of a Python test file, one per line.

A class is listed when it derives, within the file, from unittest.TestCase
and has test methods of its own or inherited from a class of the file; the
file is read, not imported, so that listing needs none of the modules its
tests use. CMake registers one ctest entry per listed class, so a class added
to the file runs without any list to keep in step.
"""

import ast
import sys


def _base_names(node):
    names = []
    for base in node.bases:
        if isinstance(base, ast.Attribute):
            names.append(base.attr)
        elif isinstance(base, ast.Name):
            names.append(base.id)
    return names


def test_classes(source):
    """The names of the runnable TestCase classes in `source`, in file order."""
    classes = {node.name: node for node in ast.parse(source).body if isinstance(node, ast.ClassDef)}

    def is_test_case(name, seen=()):
        if name == "TestCase":
            return True
        node = classes.get(name)
        return node is not None and name not in seen and any(
            is_test_case(base, seen + (name,)) for base in _base_names(node))

    def has_tests(name, seen=()):
        node = classes.get(name)
        if node is None or name in seen:
            return False
        own = any(isinstance(item, (ast.FunctionDef, ast.AsyncFunctionDef)) and item.name.startswith("test")
                  for item in node.body)
        return own or any(has_tests(base, seen + (name,)) for base in _base_names(node))

    return [name for name in classes if is_test_case(name) and has_tests(name)]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: list_test_classes.py FILE")
    with open(sys.argv[1], encoding="utf-8") as file:
        names = test_classes(file.read())
    if not names:
        sys.exit("%s: no unittest class with tests" % sys.argv[1])
    print("\n".join(names))


if __name__ == "__main__":
    main()
