"""Lists the test cases of end-to-end test files, one per line:
MODULE.CLASS.METHOD, then "line" when the case is marked @line_paced (on
the method or its class), else "any". Reads the files without importing
them, so that listing needs nothing the tests need.

Usage: cases.py FILE..."""

import ast
import os
import sys


def decorated_line_paced(node):
    return any(isinstance(d, ast.Name) and d.id == "line_paced" for d in node.decorator_list)


def cases(path):
    module = os.path.splitext(os.path.basename(path))[0]
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read(), path)
    classes = {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}

    def base_names(node):
        return [b.attr if isinstance(b, ast.Attribute) else getattr(b, "id", None) for b in node.bases]

    def is_test_case(node):
        return any(name == "TestCase" or (name in classes and is_test_case(classes[name])) for name in base_names(node))

    def class_marked(node):
        return decorated_line_paced(node) or any(name in classes and class_marked(classes[name])
                                                 for name in base_names(node))

    def methods(node):
        """Test methods of the class and of its bases in this file: name -> marked."""
        found = {}
        for name in base_names(node):
            if name in classes:
                found.update(methods(classes[name]))
        marked = class_marked(node)
        for item in node.body:
            if isinstance(item, ast.FunctionDef) and item.name.startswith("test"):
                found[item.name] = marked or decorated_line_paced(item)
        return found

    for name, node in classes.items():
        if is_test_case(node):
            for method, marked in methods(node).items():
                yield f"{module}.{name}.{method}", "line" if marked else "any"


for path in sys.argv[1:]:
    for case, pace in cases(path):
        print(case, pace)
