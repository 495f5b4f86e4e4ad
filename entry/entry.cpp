// The process entry, for a libf2c that does not bring its own main(): start
// the library as its own entry would, run the program's main routine, and
// end with status 0.
//
// In that order: the arguments are recorded for the library; the library's
// signal reports are put in place, for the signals its own entry handles
// (f2c::library_signals); units 0, 5 and 6 are connected; the routine that
// closes every unit at exit is registered. An interrupt or quit signal that
// was ignored when the process started stays ignored.

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "f2c_binding.h"

namespace {

// Reports the signal as the library's own entry does, and ends.
extern "C" void on_signal(int number)
{
    for (const f2c::library_signal &signal : f2c::library_signals) {
        if (signal.number == number) {
            f2c::sig_die(signal.report, signal.kill);
        }
    }
}

} // namespace

// The arguments, as the library reads them (getarg, iargc). libf2c defines
// them beside its own main(), so a library without one may well lack them:
// ours serve either way, as a shared libf2c takes the executable's.
int f2c::xargc = 0;              // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
char **f2c::xargv = nullptr;     // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

int main(int argc, char *argv[])
{
    f2c::xargc = argc;
    f2c::xargv = argv;

    for (const f2c::library_signal &signal : f2c::library_signals) {
        // std::signal fails only for a signal number that does not exist.
        if (std::signal(signal.number, on_signal) == SIG_IGN && signal.stays_ignored) {
            static_cast<void>(std::signal(signal.number, SIG_IGN));
        }
    }

    f2c::f_init();
    if (std::atexit(f2c::f_exit) != 0) {
        static_cast<void>(std::fputs("cannot register the exit-time routine\n", stderr));
        return EXIT_FAILURE;
    }

    f2c::MAIN__();
    return EXIT_SUCCESS;
}
