import os

import pytest

from programs import RECORDS


def pytest_addoption(parser):
    for name in RECORDS:
        parser.addoption(f"--{name}", metavar="PATH", help=f"the built {name}")


@pytest.fixture(scope="session")
def paths(request):
    found = {}
    for name in RECORDS:
        path = request.config.getoption(name)
        if not path or not os.access(path, os.X_OK):
            pytest.exit(f"--{name} must name the built program (got {path!r})", 2)
        found[name] = os.path.abspath(path)
    return found


@pytest.fixture(params=sorted(RECORDS))
def program(request, paths):
    """Each program in turn: its name, path and record."""
    name = request.param
    return name, paths[name], RECORDS[name]
