"""One of the suite's checkers (tests/check_NAME.py) loaded as a module, for its own tests."""
import importlib.util
import pathlib

TESTS = pathlib.Path(__file__).resolve().parent.parent


def load_checker(name):
    """The module of tests/NAME.py."""
    spec = importlib.util.spec_from_file_location(name, TESTS / f"{name}.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module
