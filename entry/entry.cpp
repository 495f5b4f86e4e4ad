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

// Installs handler for signal, unless the signal was ignored at start.
void unless_ignored(int signal, void (*handler)(int))
{
    if (std::signal(signal, handler) == SIG_IGN) {
        std::signal(signal, SIG_IGN);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    f2c::xargc = argc;
    f2c::xargv = argv;

    std::signal(SIGFPE, on_floating_point);
    std::signal(SIGABRT, on_abort);
#ifdef SIGQUIT
    unless_ignored(SIGQUIT, on_quit);
#endif
    unless_ignored(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_termination);
#ifdef SIGTRAP
    std::signal(SIGTRAP, on_trap);
#endif

    f2c::f_init();
    if (std::atexit(f2c::f_exit) != 0) {
        std::fputs("cannot register the exit-time routine\n", stderr);
        return EXIT_FAILURE;
    }

    f2c::MAIN__();
    return EXIT_SUCCESS;
}
