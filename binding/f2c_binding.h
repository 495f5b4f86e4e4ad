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
#include <csignal> // with POSIX's sigset_t and sigprocmask, where there is POSIX
#include <cstddef>
#include <cstdio>
#include <type_traits>

#ifndef _WIN32
#include <stdio_ext.h> // __fsetlocking
#include <unistd.h>    // read, STDIN_FILENO
#else
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h> // the console's control handlers
#endif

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
[[noreturn]] void f__fatal(int errno_value, const char *place); // NOLINT(bugprone-reserved-identifier)

// The program's main routine, called once by the process entry.
void MAIN__(); // NOLINT(bugprone-reserved-identifier)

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
// from the start of MAIN__ (hold_signals), and let them in only while the
// read waits for its input (let_signals_in_while_waiting), where the program
// holds no lock. A signal that comes during the write is handled once the
// record is out; one that comes after the value has been read is not handled
// at all, and the run ends with the STOP's status 0.
#ifndef _WIN32
// The mask from before the hold, which the read's waits put back.
inline sigset_t unheld_signals; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

inline void hold_signals()
{
    sigset_t held;
    sigemptyset(&held);
    for (const library_signal &signal : library_signals) {
        sigaddset(&held, signal.number);
    }
    sigprocmask(SIG_BLOCK, &held, &unheld_signals);
}

// The read statement takes its characters, up to the end of the value's
// line, from f__cf, the stream of the statement in progress, which its start
// call sets to standard input. The binding gives it a stream of its own over
// standard input instead, whose every refill is a read(2) with the signals
// let in: a signal already pending or one that comes while read(2) waits is
// handled there, and the handler ends the run. The stream is fully
// buffered, so that the C library flushes no other stream before it refills
// this one, and the program locks it itself (FSETLOCKING_BYCALLER: it has one
// thread), so that the refill runs with no lock of the stream's taken either.
extern "C" {
extern FILE *f__cf; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
}

inline ssize_t read_letting_signals_in(void * /*cookie*/, char *buffer, size_t size)
{
    sigset_t held;
    sigprocmask(SIG_SETMASK, &unheld_signals, &held);
    const ssize_t count = read(STDIN_FILENO, buffer, size);
    const int read_error = errno;
    sigprocmask(SIG_SETMASK, &held, nullptr);
    errno = read_error;
    return count;
}

// Call after the read's start call. Standard input's own stream is never
// read.
inline void let_signals_in_while_waiting()
{
    errno = 0;
    FILE *input = fopencookie(nullptr, "r", {.read = read_letting_signals_in,
                                             .write = nullptr,
                                             .seek = nullptr,
                                             .close = nullptr});
    if (input == nullptr || std::setvbuf(input, nullptr, _IOFBF, BUFSIZ) != 0) {
        f__fatal(errno != 0 ? errno : ENOMEM, "read start");
    }
    static_cast<void>(__fsetlocking(input, FSETLOCKING_BYCALLER));
    f__cf = input;
}
#else
// Windows has no signal mask: the only one of those signals that comes from
// outside is the console's Ctrl-C, which the C runtime's own control
// handler turns into SIGINT on a thread of the console's. Ours comes before
// it and keeps the Ctrl-C from it, so that the library's handler runs in the
// program's own thread. While the signals are held, it keeps the Ctrl-C for
// later (the state goes from held to held with a Ctrl-C): release takes the
// state back to not held in one step, and raises SIGINT for one that came,
// once the record is out. During the read (read_until_interrupt), it
// cancels the read, which then raises SIGINT. Otherwise it passes the
// Ctrl-C on.
enum class console_hold : LONG { none, held, held_with_interrupt };
inline volatile LONG console_hold_state = static_cast<LONG>(console_hold::none);
inline HANDLE reading_thread = nullptr;
inline HANDLE read_interrupted = nullptr;

inline BOOL WINAPI take_console_interrupt(DWORD event)
{
    if (event != CTRL_C_EVENT) {
        return FALSE;
    }
    if (InterlockedCompareExchange(&console_hold_state,
                                   static_cast<LONG>(console_hold::held_with_interrupt),
                                   static_cast<LONG>(console_hold::held)) !=
        static_cast<LONG>(console_hold::none)) {
        return TRUE;
    }
    if (reading_thread == nullptr) {
        return FALSE;
    }
    SetEvent(read_interrupted);
    static_cast<void>(CancelSynchronousIo(reading_thread));
    return TRUE;
}

inline void hold_signals()
{
    static const bool installed = SetConsoleCtrlHandler(take_console_interrupt, TRUE) != 0;
    static_cast<void>(installed);
    InterlockedExchange(&console_hold_state, static_cast<LONG>(console_hold::held));
}

inline void release_signals()
{
    if (InterlockedExchange(&console_hold_state, static_cast<LONG>(console_hold::none)) ==
        static_cast<LONG>(console_hold::held_with_interrupt)) {
        static_cast<void>(std::raise(SIGINT));
    }
}

// Standard input gets a full buffer before the read (setvbuf takes its
// lock). The C runtime refills a line-buffered standard input, as a
// console's is, with standard output's lock taken, to flush it first; a
// full buffer is refilled without it, and the write has flushed its record.
inline void buffer_input()
{
    static_cast<void>(std::setvbuf(stdin, nullptr, _IOFBF, BUFSIZ));
}

// The list-directed read takes its characters through the library's l_getc,
// which its start call sets. A Ctrl-C during the wait would end the read as
// if the input had ended, with the library's report of an end of file, while
// the C runtime's handler ends the run on another thread: after the start
// call the read's characters come through read_character instead, which
// raises SIGINT, in the program's own thread, once the read that the Ctrl-C
// cancelled returns. It also gives the library the letter x for each byte
// past its character table (F2C_CLASSIFIED_BYTES, which the build sets where
// the table is too short and cannot be replaced).
extern "C" {
extern int (*l_getc)(); // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
int t_getc();
}

inline int read_character()
{
    const int character = t_getc();
#ifdef F2C_CLASSIFIED_BYTES
    if (character >= F2C_CLASSIFIED_BYTES) {
        return 'x';
    }
#endif
    if (character != EOF) {
        return character;
    }
    // A read cancelled, by the handler or by the console as it takes a
    // Ctrl-C or Ctrl-Break, waits for the handler: it ends the run (Ctrl-Break)
    // or has SIGINT raised here.
    const bool cancelled = GetLastError() == ERROR_OPERATION_ABORTED && std::ferror(stdin) != 0;
    if (WaitForSingleObject(read_interrupted, cancelled ? INFINITE : 0) == WAIT_OBJECT_0) {
        static_cast<void>(std::raise(SIGINT));
    }
    return character;
}

inline void read_until_interrupt()
{
    read_interrupted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (read_interrupted == nullptr ||
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                        &reading_thread, 0, FALSE, DUPLICATE_SAME_ACCESS) == 0) {
        reading_thread = nullptr; // a Ctrl-C goes on to the C runtime's handler
    }
    l_getc = read_character;
}

// Call after the read's start call: a Ctrl-C that came during the write
// raises SIGINT now, once the record is out; one during the read cancels it.
inline void let_signals_in_while_waiting()
{
    buffer_input();
    release_signals();
    read_until_interrupt();
}
#endif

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
