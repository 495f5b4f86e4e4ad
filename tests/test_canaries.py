"""The faults planted in canaries/, each built as the programs are and run as
the suite runs them: the sanitizers and memcheck must report each one by its
kind. A gate that reports none of them would pass every case of the suite."""

import subprocess

import pytest

from programs import TIMEOUT, take_reports
from test_memcheck import memcheck


@pytest.mark.parametrize("canary, kind", [
    ("out-of-bounds", "ERROR: AddressSanitizer: heap-buffer-overflow"),
    ("overflow", "runtime error: signed integer overflow"),
])
def test_the_sanitizers_report_their_planted_faults(facts, emulator, asan_reports, canary,
                                                    kind):
    if not facts["sanitizers"]:
        pytest.skip("built without the sanitizers")
    result = subprocess.run([*emulator, facts["canaries"][canary]], capture_output=True,
                            text=True, timeout=TIMEOUT, check=False)
    report = result.stderr + asan_reports()
    assert result.returncode != 0
    assert kind in report, f"{canary}: the sanitizers no longer check:\n{report}"


def test_memcheck_reports_its_planted_leak(facts, emulator, log_dir):
    if "memcheck" in facts["left_out"]:
        pytest.skip(facts["left_out"]["memcheck"])
    subprocess.run([*memcheck(facts, log_dir), *emulator, facts["canaries"]["leak"]],
                   capture_output=True, timeout=TIMEOUT, check=True)
    report = take_reports(log_dir, "valgrind")
    assert "definitely lost" in report, f"memcheck no longer checks:\n{report}"
