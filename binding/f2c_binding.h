// The programs' binding to libf2c: its integer types, the control list that
// opens every I/O statement, the item type codes and unit numbers we pass, and
// the library entry points we call.
//
// An I/O statement is one start call (s_wsle, s_rsle or s_wsfe) with the
// statement's control list, one item call (do_lio or do_fio) per item in list
// order, and one end call (e_wsle, e_rsle or e_wsfe). With err and end at 0 the
// library never returns a failure: it reports it on standard error and aborts.
//
// libf2c's own main() sets up units 0, 5 and 6, installs its signal handlers,
// registers its exit-time routine and then calls the program's MAIN__.

#ifndef F2C_BINDING_H
#define F2C_BINDING_H

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <type_traits>

// f2c.h leaves behind macros named abs, min, max and so on, which break any
// standard header included after it. Take its types and drop the macros.
#define Skip_f2c_Undefs
#include <f2c.h>
#undef Skip_f2c_Undefs
#undef abs
#undef dabs
#undef min
#undef max
#undef dmin
#undef dmax
#undef bit_test
#undef bit_clear
#undef bit_set
#undef TRUE_
#undef FALSE_
#undef VOID

namespace f2c {

using ::doublereal;
using ::flag;
using ::ftnint;
using ::ftnlen;
using ::integer;

// The control list of an external sequential statement. libf2c only reads it,
// so every one of ours is static const.
struct cilist {
    flag err = 0;                 // 0: the library stops the process on an I/O error
    ftnint unit = 0;              // the statement's unit number
    flag end = 0;                 // 0: the library stops the process at end of file
    const char *format = nullptr; // format text; null for list-directed I/O
    ftnint rec = 0;               // record number; 0 for sequential I/O
};

// Ours must be laid out exactly as the installed library's.
static_assert(sizeof(cilist) == sizeof(::cilist));
static_assert(std::is_same_v<decltype(cilist::err), decltype(::cilist::cierr)>);
static_assert(std::is_same_v<decltype(cilist::unit), decltype(::cilist::ciunit)>);
static_assert(std::is_same_v<decltype(cilist::end), decltype(::cilist::ciend)>);
static_assert(std::is_same_v<decltype(::cilist::cifmt), char *>); // ours adds const
static_assert(std::is_same_v<decltype(cilist::rec), decltype(::cilist::cirec)>);
static_assert(offsetof(cilist, err) == offsetof(::cilist, cierr));
static_assert(offsetof(cilist, unit) == offsetof(::cilist, ciunit));
static_assert(offsetof(cilist, end) == offsetof(::cilist, ciend));
static_assert(offsetof(cilist, format) == offsetof(::cilist, cifmt));
static_assert(offsetof(cilist, rec) == offsetof(::cilist, cirec));

// Item type codes for do_lio.
static constexpr ftnint character_item = 9;
static constexpr ftnint double_item = 5;

// Every item transfer of ours moves one item.
static constexpr ftnint one_item = 1;

// Units that libf2c connects before MAIN__ runs.
static constexpr ftnint standard_input = 5;
static constexpr ftnint standard_output = 6;

extern "C" {

// List-directed write: start, items, end (writes the record and a newline).
integer s_wsle(const cilist *list);
integer e_wsle();

// List-directed read: start, items, end (consumes the rest of the line).
integer s_rsle(const cilist *list);
integer e_rsle();

// Transfers items of a list-directed statement. A write only reads the
// item; a read stores into it.
integer do_lio(const ftnint *type, const ftnint *count, const void *item, ftnlen length);

// Formatted write: start under list->format, items, end (record and newline).
integer s_wsfe(const cilist *list);
integer do_fio(const ftnint *count, const void *item, ftnlen length);
integer e_wsfe();

// STOP: writes the text if it is not empty, then exits with status 0
// through the library's exit-time routine.
[[noreturn]] integer s_stop(const char *text, ftnlen length);

// The library's report of a fatal I/O error: the place and the system's
// message for errno_value, the unit and the transfer; then an abort.
[[noreturn]] void f__fatal(int errno_value, const char *place);

// The program's main routine, called once by the process entry.
void MAIN__();

// What the process entry starts the library with, where a program brings its
// own entry: the arguments as main() got them, the connection of units 0, 5
// and 6, the exit-time routine that closes every unit, and the library's end
// after a signal (writes the text, runs f_exit, then aborts when kill is not
// 0, else exits with status 1).
extern int xargc;    // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
extern char **xargv; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
void f_init();
void f_exit();
[[noreturn]] void sig_die(const char *text, int kill);

} // extern "C"

// The signals whose handlers, installed by the process entry, report the
// signal and end through sig_die, whose exit-time routine flushes standard
// output: the report, whether the end is an abort (sig_die's kill), and
// whether a signal ignored when the process started stays ignored.
struct library_signal {
    int number;
    const char *report;
    int kill;
    bool stays_ignored;
};
static constexpr library_signal library_signals[] = {
    {.number = SIGINT, .report = "Interrupt", .kill = 0, .stays_ignored = true},
    {.number = SIGTERM, .report = "Killed", .kill = 0, .stays_ignored = false},
    {.number = SIGFPE, .report = "Floating Exception", .kill = 1, .stays_ignored = false},
    {.number = SIGABRT, .report = "IOT Trap", .kill = 1, .stays_ignored = false},
// As the library's own entry, only where the system has them (Windows has
// neither).
#ifdef SIGQUIT
    {.number = SIGQUIT, .report = "Quit signal", .kill = 1, .stays_ignored = true},
#endif
#ifdef SIGTRAP
    {.number = SIGTRAP, .report = "Trace trap", .kill = 1, .stays_ignored = false},
#endif
};

// The library's handlers write their report, close the units and exit, all
// through the C library's stdio and exit, which take locks of their own: a
// handler that runs while its thread holds one (inside the write, a report,
// the STOP's exit) cuts the report short, doubles the outcome, or waits for
// that lock forever. So the programs hold those signals for the whole run,
// and let them in only while the read waits for its input, where the program
// holds no lock. A signal that comes during the write is handled once the
// record is out; one that comes after the value has been read is not handled
// at all, and the run ends with the STOP's status 0. Each platform does it
// its own way, in a file of its own here (glibc.cpp, windows.cpp).
//
// hold_signals: at the start of MAIN__, before the write.
// let_signals_in_while_waiting: after the read's start call; the read's
// waits for input are then the only places where the signals come in. Each
// wait holds them again as it returns, inside the read (on glibc, as the
// refill of the read's stream has read; on Windows, as each read of a
// character returns), so that one after the last wait is kept, and never
// handled.
void hold_signals();
void let_signals_in_while_waiting();

// The end call of a write leaves standard output unflushed and does not
// report a write error. Follow every write statement with this: flush, and
// fail the way the library fails on any other I/O error.
inline void flush_output()
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        f__fatal(errno != 0 ? errno : EIO, "write end");
    }
}

} // namespace f2c

#endif
