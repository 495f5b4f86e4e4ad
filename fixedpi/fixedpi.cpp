// fixedpi: write "Valor de PI: " and the value of pi on standard output under
// the format (A, F38.36), wait for one value on standard input, and stop.
//
// The label is a literal of the format, so the record has no leading blank and
// the 38-column field, exactly filled by pi's 36 decimals, touches the label.
// The value read is stored into pi and not used again.

#include <numbers>

#include "f2c_binding.h"

namespace {

// The literal is delimited by the character with code 2, as libf2c's format
// parser takes it; the format ends at its closing parenthesis.
constexpr char display_format[] = "(\002Valor de PI: \002,F38.36)";
static_assert(sizeof display_format - 1 == 24);

constexpr f2c::cilist write_list = {
    .err = 0, .unit = f2c::standard_output, .end = 0, .format = display_format, .rec = 0};
constexpr f2c::cilist read_list = {
    .err = 0, .unit = f2c::standard_input, .end = 0, .format = nullptr, .rec = 0};

} // namespace

extern "C" void MAIN__()
{
    f2c::doublereal pi = std::numbers::pi; // 3.141592653589793

    f2c::hold_signals();
    f2c::s_wsfe(&write_list);
    f2c::do_fio(&f2c::one_item, &pi, sizeof pi);
    f2c::e_wsfe();
    f2c::flush_output();

    f2c::s_rsle(&read_list);
    f2c::let_signals_in_while_waiting();
    f2c::do_lio(&f2c::double_item, &f2c::one_item, &pi, sizeof pi);
    f2c::e_rsle();

    f2c::s_stop("", 0);
}
