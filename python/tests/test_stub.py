"""sprymesh.pyi against the module: every name the stub lists is there, every public
name of the module is in the stub, and the enums' values agree."""
import ast
import enum
import pathlib

import sprymesh

STUB = pathlib.Path(__file__).resolve().parent.parent / "sprymesh.pyi"


def stub_names():
    """{top-level name: None, or for a class {member: value or None}}."""
    tree = ast.parse(STUB.read_text())
    names = {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            members = {}
            for item in node.body:
                if isinstance(item, ast.FunctionDef):
                    members[item.name] = None
                elif isinstance(item, ast.AnnAssign):
                    members[item.target.id] = None
                elif isinstance(item, ast.Assign):
                    members[item.targets[0].id] = ast.literal_eval(item.value)
            names[node.name] = members
        elif isinstance(node, ast.FunctionDef):
            names[node.name] = None
        elif isinstance(node, ast.AnnAssign):
            names[node.target.id] = None
    return names


def test_every_name_of_the_stub_is_in_the_module():
    for name, members in stub_names().items():
        assert hasattr(sprymesh, name), name
        for member, value in (members or {}).items():
            assert hasattr(getattr(sprymesh, name), member), "%s.%s" % (name, member)
            if value is not None:
                assert getattr(getattr(sprymesh, name), member) == value, "%s.%s" % (name, member)


def test_every_public_name_of_the_module_is_in_the_stub():
    names = stub_names()
    public = {n for n in dir(sprymesh) if not n.startswith("_")}
    assert public - set(names) == set()
    for name, members in names.items():
        cls = getattr(sprymesh, name)
        if members is None or not isinstance(cls, type) or issubclass(cls, BaseException):
            continue
        own = (cls.__members__ if issubclass(cls, enum.Enum)
               else {n for n in vars(cls) if not n.startswith("_")})
        assert set(own) - set(members) == set(), name
