"""The manual page that the build makes passes mandoc's checks."""

import os
import subprocess


def test_manual_page_passes_mandoc_lint(facts):
    page = os.path.join(facts["build_dir"], "man", "listpi.1")
    result = subprocess.run([facts["mandoc"], "-T", "lint", "-W", "style", page],
                            capture_output=True, text=True, check=False)
    assert (result.returncode, result.stdout, result.stderr) == (0, "", "")
