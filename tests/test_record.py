"""The record's layout, column by column, for input 1."""

import math

import programs
from programs import run


def record_of(commands, name):
    result = run(commands[name], b"1\n")
    assert (result.returncode, result.stderr) == (0, b"")
    end = programs.LINE_END
    assert result.stdout.endswith(end) and result.stdout.count(end) == 1
    return result.stdout[:-len(end)].decode("ascii")


def test_listpi_lays_out_label_and_value_as_list_items(commands):
    line = record_of(commands, "listpi")
    assert line[0] == " "                    # opens the record
    assert line[1:14] == "Valor de PI: "     # the label, no delimiters
    assert line[14:16] == "  "               # item separator and sign position
    assert line[16:] == "3.14159265"         # 9 significant digits


def test_fixedpi_fills_a_38_column_field_right_after_the_label(commands):
    line = record_of(commands, "fixedpi")
    assert len(line) == 51
    assert line[:13] == "Valor de PI: "
    field = line[13:]
    assert field[0] == "3"                    # touches the label: no blank
    whole, decimals = field.split(".")
    assert (whole, len(decimals)) == ("3", 36)
    assert float(field) == math.pi
    assert field == "3.141592653589793115997963468544185162"
