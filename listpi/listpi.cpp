// listpi: write "Valor de PI: " and the value of pi on standard output as one
// list-directed record, wait for one value on standard input, and stop.
//
// libf2c lays the record out: a blank, the label, then pi with 9 significant
// digits. The value read is stored into pi and not used again.

#include <numbers>

#include "f2c_binding.h"

namespace {

constexpr char label[] = "Valor de PI: ";
constexpr f2c::ftnlen label_length = sizeof label - 1;
static_assert(label_length == 13);

constexpr f2c::cilist write_list = {
    .err = 0, .unit = f2c::standard_output, .end = 0, .format = nullptr, .rec = 0};
constexpr f2c::cilist read_list = {
    .err = 0, .unit = f2c::standard_input, .end = 0, .format = nullptr, .rec = 0};

} // namespace

extern "C" void MAIN__()
{
    f2c::doublereal pi = std::numbers::pi; // 3.141592653589793

    f2c::hold_signals();
    f2c::s_wsle(&write_list);
    f2c::do_lio(&f2c::character_item, &f2c::one_item, label, label_length);
    f2c::do_lio(&f2c::double_item, &f2c::one_item, &pi, sizeof pi);
    f2c::e_wsle();
    f2c::flush_output();

    f2c::s_rsle(&read_list);
    f2c::let_signals_in_while_waiting();
    f2c::do_lio(&f2c::double_item, &f2c::one_item, &pi, sizeof pi);
    f2c::e_rsle();

    f2c::s_stop("", 0);
}
