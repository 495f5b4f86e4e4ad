"""Configured against a libf2c that brings no main(), the build gives the
programs our own, and they run as they do with the library's."""

import shutil
import subprocess

from programs import RECORDS, required_option, run


def test_a_libf2c_without_main_gets_our_entry(request, emulator, tmp_path):
    source_dir = required_option(request, "source_dir")
    archive = required_option(request, "f2c_archive")
    cmake = request.config.getoption("cmake")
    # The installed archive less the member that holds main().
    library = tmp_path / "libf2c.a"
    shutil.copy(archive, library)
    members = subprocess.run(["ar", "t", library], capture_output=True, text=True,
                             check=True).stdout.split()
    assert "main.o" in members
    subprocess.run(["ar", "d", library, "main.o"], check=True)

    build = tmp_path / "build"
    toolchain = request.config.getoption("toolchain")
    configure = subprocess.run(
        [cmake, "-S", source_dir, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
         "-DBUILD_TESTING=OFF", "-DBUILD_BENCHMARKS=OFF", f"-DF2C_LIBRARY={library}",
         *([f"-DCMAKE_TOOLCHAIN_FILE={toolchain}"] if toolchain else [])],
        capture_output=True, text=True, check=True)
    assert "Process entry: our own main()" in configure.stdout
    subprocess.run([cmake, "--build", build, "--parallel", "2"], capture_output=True,
                   check=True)
    for name, record in RECORDS.items():
        result = run([*emulator, build / name / name], b"1\n")
        assert (result.returncode, result.stdout, result.stderr) == (0, record, b"")
