"""The read and output cases once more, each program under valgrind's
memcheck: a memory error or a definite leak fails the case. A closed standard
output is left out, since valgrind's own files would take descriptor 1."""

import pytest

from test_output import (full_device, test_full_device_gets_the_write_end_report,  # noqa: F401
                         test_record_reaches_a_pipe_before_any_input)
from test_read import (test_a_value_ends_the_wait, test_arguments_change_nothing,  # noqa: F401
                       test_unreadable_input_gets_the_library_report)


def memcheck(facts, log_dir):
    """memcheck's command, its reports in the log directory."""
    return [facts["valgrind"], "--quiet", "--leak-check=full",
            "--errors-for-leak-kinds=definite", f"--log-file={log_dir}/valgrind.%p"]


@pytest.fixture(scope="module")
def commands(facts, emulator, log_dir):
    """Each program under memcheck; where the target's own loader runs it,
    that loader too."""
    return {name: [*memcheck(facts, log_dir), *emulator, facts[name]]
            for name in ("listpi", "fixedpi")}
