// The process entry, for a libf2c that does not bring its own main(): start
// the library as its own entry would, run the program's main routine, and
// end with status 0.
//
// In that order: the arguments are recorded for the library; the library's
// signal reports are put in place, for the signals its own entry handles
// (interrupt, termination, floating-point exception, abort, quit and trace
// trap); units 0, 5 and 6 are connected; the routine that closes every unit
// at exit is registered. An interrupt or quit signal that was ignored when the
// process started stays ignored.

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "f2c_binding.h"

namespace {

extern "C" void on_interrupt(int /*signal*/) { f2c::sig_die("Interrupt", 0); }
extern "C" void on_termination(int /*signal*/) { f2c::sig_die("Killed", 0); }
extern "C" void on_floating_point(int /*signal*/) { f2c::sig_die("Floating Exception", 1); }
extern "C" void on_abort(int /*signal*/) { f2c::sig_die("IOT Trap", 1); }
#ifdef SIGQUIT
extern "C" void on_quit(int /*signal*/) { f2c::sig_die("Quit signal", 1); }
#endif
#ifdef SIGTRAP
extern "C" void on_trap(int /*signal*/) { f2c::sig_die("Trace trap", 1); }
#endif

enum class if_ignored : std::uint8_t { replace, keep };

// Puts handler in place for signal. std::signal fails only for a signal
// number that does not exist, and these all do.
void install(int signal, void (*handler)(int), if_ignored ignored = if_ignored::replace)
{
    if (std::signal(signal, handler) == SIG_IGN && ignored == if_ignored::keep) {
        static_cast<void>(std::signal(signal, SIG_IGN));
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

    install(SIGFPE, on_floating_point);
    install(SIGABRT, on_abort);
#ifdef SIGQUIT
    install(SIGQUIT, on_quit, if_ignored::keep);
#endif
    install(SIGINT, on_interrupt, if_ignored::keep);
    install(SIGTERM, on_termination);
#ifdef SIGTRAP
    install(SIGTRAP, on_trap);
#endif

    f2c::f_init();
    if (std::atexit(f2c::f_exit) != 0) {
        static_cast<void>(std::fputs("cannot register the exit-time routine\n", stderr));
        return EXIT_FAILURE;
    }

    f2c::MAIN__();
    return EXIT_SUCCESS;
}
