"""The manual page, as the build makes it or the package installs it, passes
mandoc's checks."""

import subprocess


def test_manual_page_passes_mandoc_lint(facts):
    result = subprocess.run([facts["mandoc"], "-T", "lint", "-W", "style", facts["manual_page"]],
                            capture_output=True, text=True, check=False)
    assert (result.returncode, result.stdout, result.stderr) == (0, "", "")
