"""Configured against a libf2c that brings no main(), the build gives the
programs our own, and they run as they do with the library's."""

import shutil
import subprocess

from programs import RECORDS, build_anew, configure_anew, run


def test_a_libf2c_without_main_gets_our_entry(facts, emulator, tmp_path):
    # The installed archive less the member that holds main().
    library = tmp_path / "libf2c.a"
    shutil.copy(facts["f2c_library"], library)
    members = subprocess.run([facts["ar"], "t", library], capture_output=True, text=True,
                             check=True).stdout.split()
    assert "main.o" in members
    subprocess.run([facts["ar"], "d", library, "main.o"], check=True)

    build = tmp_path / "build"
    configure = configure_anew(facts, build, f"-DF2C_LIBRARY={library}")
    assert configure.returncode == 0, configure.stdout + configure.stderr
    assert "Process entry: our own main()" in configure.stdout
    build_anew(facts, build)
    for name, record in RECORDS.items():
        result = run([*emulator, build / name / name], b"1\n")
        assert (result.returncode, result.stdout, result.stderr) == (0, record, b"")
