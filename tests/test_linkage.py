"""The executables are linked the way the build mode says: libf2c shared or
static, or everything static; started by libf2c's main() or by ours."""

import re

from programs import readelf, required_option


def needed(executable):
    return re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]",
                      readelf("--dynamic", executable))


def test_libf2c_linked_as_asked(request, executable):
    linkage = required_option(request, "linkage")
    libraries = needed(executable)
    if linkage == "static-pie":
        assert libraries == []
        assert "INTERP" not in readelf("--program-headers", executable)
    else:
        assert any(name.startswith("libf2c.so") for name in libraries) == (linkage == "shared")


def test_started_by_the_entry_asked_for(request, executable):
    own = required_option(request, "entry") == "own"
    symbols = readelf("--syms", executable)
    # Our entry's handlers are local symbols of the executable.
    assert bool(re.search(r"\bon_interrupt\b", symbols)) == own
