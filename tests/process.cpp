// SPDX-License-Identifier: MIT
#include "tests/process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <map>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

// Runs programs for the tests and collects what they write and how they end, either over pipes
// (run_process) or on a pseudo-terminal (run_on_terminal). The first spawns the child, then turns
// one poll loop that feeds the input and reads both outputs until they close, and reaps the child
// last. The second forks, because the child must take the terminal as its own before exec, and
// then types keys and waits on deadlines. Both finish by removing the clock objects named after
// the child's pid. Around them stand helpers that put together the command lines and environment
// such runs use.
extern char** environ;

namespace {

// Makes a single read, so call it once poll has reported the descriptor. End of file and errors
// both leave the string as it was; run_process compares sizes before and after to learn that a
// stream is over.
void drain(int fd, std::string& into) {
    char chunk[65536];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
        into.append(chunk, static_cast<std::size_t>(n));
    }
}

// Whether the process sits in poll or ppoll: the first field of
// /proc/PID/syscall is the number of the call it is blocked in, or
// "running". Unknown where the system does not show it.
enum class poll_wait { yes, no, unknown };

poll_wait waits_in_poll(pid_t pid) {
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    if (!syscall) {
        return poll_wait::unknown;
    }
    long number = -1;
    // Text that is no number, such as "running", means the process is not blocked in a call at
    // this moment, so the answer is no and the caller can look again.
    if (!(syscall >> number)) {
        return poll_wait::no;
    }
#ifdef SYS_poll
    // Some architectures have only ppoll and define no SYS_poll, hence the condition around this
    // test.
    if (number == SYS_poll) return poll_wait::yes;
#endif
    return number == SYS_ppoll ? poll_wait::yes : poll_wait::no;
}

// The null-ended array of pointers that exec and posix_spawn take, into
// strings that must outlive it.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
    // The pointers lead into the strings' own buffers, which data() gives null-ended. Adding to
    // the vector or changing a string afterwards would leave them dangling, so callers finish
    // their list first.
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

process_result run_process(const std::vector<std::string>& argv, const process_options& options) {
    int in[2], out[2], err[2];
    // Index 0 is the child's end of the input and 1 is ours, for the socket pair as for the pipe.
    // All ends are close-on-exec, so the child keeps just the copies made on 0, 1 and 2; holding a
    // copy of in[1], it would never see its own input end.
    const int made_in = options.stdin_socket
                            ? socketpair(AF_UNIX, options.stdin_socket_type | SOCK_CLOEXEC, 0, in)
                            : pipe2(in, O_CLOEXEC);
    if (made_in != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    if (options.stdin_nonblocking) {
        fcntl(in[0], F_SETFL, O_NONBLOCK);
    }
    std::size_t stdout_filling = 0;
    if (options.stdout_full) {
        // One page, filled up: the first write the child makes would block.
        fcntl(out[1], F_SETPIPE_SZ, 4096);
        // Without this flag the filling loop would block for good on the full pipe; with it the
        // last write fails and ends the loop. The flag belongs to the open file that the child
        // shares as its standard output.
        fcntl(out[1], F_SETFL, O_NONBLOCK);
        const std::string page(4096, 'x');
        for (ssize_t w = 0; (w = write(out[1], page.data(), page.size())) > 0;) {
            stdout_filling += static_cast<std::size_t>(w);
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A closed standard input wins over a given descriptor, which wins over the pipe or socket
    // made above.
    if (options.close_stdin) {
        posix_spawn_file_actions_addclose(&actions, 0);
    } else if (options.stdin_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, options.stdin_fd, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    }
    if (options.stdout_path.empty()) {
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    } else {
        // Opened in the child without O_CREAT, so the file must exist already. Nothing then writes
        // into the out pipe, which reads as ended as soon as our copy of its write end is closed.
        posix_spawn_file_actions_addopen(&actions, 1, options.stdout_path.c_str(), O_WRONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);

    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e) {
        env_strings.emplace_back(*e);
    }
    for (const std::string& extra : options.env) {
        // An added NAME=VALUE takes the place of an inherited NAME.
        const std::string name = extra.substr(0, extra.find('=') + 1);
        // The name keeps its "=", so adding "TZ=UTC" removes "TZ=..." but leaves "TZDIR=..."
        // alone. Each added entry must therefore contain an "=".
        std::erase_if(env_strings, [&](const std::string& e) { return e.starts_with(name); });
        env_strings.push_back(extra);
    }
    std::vector<char*> envp = c_strings(env_strings);
    std::vector<std::string> args = argv;
    std::vector<char*> argp = c_strings(args);

    // The child starts with SIGPIPE at its default action unless asked
    // otherwise; an ignored SIGPIPE is inherited from this process, which
    // ignores it anyway while it feeds the input (see below).
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old {};
    sigaction(SIGPIPE, &ignore, &old);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (!options.sigpipe_ignored) {
        sigset_t defaulted;
        sigemptyset(&defaulted);
        sigaddset(&defaulted, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaulted);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }

    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argp[0], &actions, &attributes, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Our copies of the child's ends must go: while this process held a write end, the outputs
    // would never reach end of file, and while it held in[0], writing to a child that has gone
    // would not fail with EPIPE.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        sigaction(SIGPIPE, &old, nullptr);
        throw std::runtime_error("cannot start " + argv[0]);
    }

    // Feed the input while reading both outputs, so a large input cannot
    // dead-lock against a child that writes; a child that stops reading
    // early makes the write fail with EPIPE, which is not an error here.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    std::string pending = options.input;
    std::size_t written = 0;
    bool later_pending = !options.later_input.empty();
    bool in_open = true;
    // With nothing to send now or later, closing at once gives the child an immediate end of
    // input.
    if (pending.empty() && !later_pending) {
        close(in[1]);
        in_open = false;
    }
    process_result result;
    bool out_open = true, err_open = true;
    if (options.close_stdout_early) {
        close(out[0]);
        out_open = false;
    }
    timespec started{};
    clock_gettime(CLOCK_MONOTONIC, &started);
    const auto ms_since_start = [&started] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond difference may be negative and still comes out right: from 1.9 s to 3.1 s
        // is 2 * 1000 - 800 = 1200 ms.
        return (now.tv_sec - started.tv_sec) * 1000LL + (now.tv_nsec - started.tv_nsec) / 1000000;
    };
    const long long out_read_from = options.stdout_full ? options.stdout_full_ms : 0;
    long long later_at = -1;  // when the later input is due, once its marker is out
    // Each round first works out which timers are due and how long poll may sleep, then polls,
    // then moves data. The loop is over when both outputs and the input are closed, or at the
    // timeout.
    while (out_open || err_open || in_open) {
        const long long now = ms_since_start();
        int wait_ms = -1;
        // Keeps the earliest of the wanted wake-up times; -1 lets poll sleep without limit. At now
        // = 1000, a timeout at 10000 gives 9000 ms, and a later input due at 1200 cuts that to
        // 200. A time already past gives 0.
        const auto wake_at = [&](long long at) {
            const long long left = at > now ? at - now : 0;
            if (wait_ms < 0 || left < wait_ms) wait_ms = static_cast<int>(left);
        };
        if (options.timeout_seconds > 0) {
            if (now >= options.timeout_seconds * 1000LL) {
                // The killed child is reaped below like any other, so a timed-out run normally
                // reports SIGKILL as its signal too.
                kill(pid, SIGKILL);
                result.timed_out = true;
                break;
            }
            wake_at(options.timeout_seconds * 1000LL);
        }
        // The later input is scheduled once: after the first input is wholly written and its
        // marker has appeared in the output.
        if (later_pending && pending.size() == written && later_at < 0 &&
            result.out.find(options.later_after) != std::string::npos) {
            const poll_wait waiting =
                options.later_when_waiting ? waits_in_poll(pid) : poll_wait::unknown;
            // Unknown covers both a caller who did not ask for the check and a system that does
            // not show the call; either way a fixed delay stands in for it.
            if (waiting == poll_wait::unknown) {
                later_at = now + options.later_delay_ms;
            } else if (waiting == poll_wait::yes) {
                later_at = now;
            } else {
                wake_at(now + 5);  // looked at again shortly
            }
        }
        if (later_at >= 0 && later_pending) {
            if (now >= later_at) {
                // Refilling pending and resetting written makes the input descriptor be polled
                // again below; clearing later_pending lets the write step close it when all is
                // sent.
                pending = options.later_input;
                written = 0;
                later_pending = false;
            } else {
                wake_at(later_at);
            }
        }
        const bool out_due = now >= out_read_from;
        if (!out_due) {
            // Until this time the output is left out of the poll, so the filled pipe stays full;
            // the wake-up makes sure reading starts on time.
            wake_at(out_read_from);
        }
        pollfd fds[3];
        int n = 0;
        int out_at = -1, err_at = -1, in_at = -1;
        // The descriptors are packed, so each index remembers its slot, and -1 means not polled
        // this round. The input joins only with bytes left to write: an idle writable pipe is
        // ready at once and would make the loop spin.
        if (out_open && out_due) { out_at = n; fds[n++] = {out[0], POLLIN, 0}; }
        if (err_open) { err_at = n; fds[n++] = {err[0], POLLIN, 0}; }
        if (in_open && written < pending.size()) { in_at = n; fds[n++] = {in[1], POLLOUT, 0}; }
        if (poll(fds, static_cast<nfds_t>(n), wait_ms) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (out_at >= 0 && fds[out_at].revents != 0) {
            const std::size_t before = result.out.size();
            drain(out[0], result.out);
            // A hang-up also sets revents, and the read that follows then adds nothing, which
            // marks the stream as ended.
            if (result.out.size() == before) out_open = false;
            // The filling went into the pipe first, so it is the front of the output. With 4096
            // bytes of filling and "ok" from the child, 4098 bytes arrive and "ok" remains.
            if (stdout_filling > 0 && result.out.size() >= stdout_filling) {
                result.out.erase(0, stdout_filling);
                stdout_filling = 0;
            }
        }
        if (err_at >= 0 && fds[err_at].revents != 0) {
            const std::size_t before = result.err.size();
            drain(err[0], result.err);
            if (result.err.size() == before) err_open = false;
        }
        if (in_at >= 0 && fds[in_at].revents != 0) {
            const ssize_t w = write(in[1], pending.data() + written, pending.size() - written);
            if (w > 0) written += static_cast<std::size_t>(w);
            // EAGAIN just means trying again next round; another error gives up the input for
            // good. After the last byte the input is closed, unless more is to come or the caller
            // wants it left open.
            if ((w < 0 && errno != EAGAIN) ||
                (written == pending.size() && !later_pending && !options.stdin_left_open)) {
                close(in[1]);
                in_open = false;
            }
        }
        // An input left open on purpose would keep the loop going forever, so the end of both
        // outputs is taken as the sign to close it.
        if (in_open && options.stdin_left_open && !out_open && !err_open) {
            close(in[1]);
            in_open = false;
        }
        if (in_open && !out_open && later_pending && later_at < 0) {
            // The marker can no longer come: the later input is never due.
            close(in[1]);
            in_open = false;
        }
    }
    sigaction(SIGPIPE, &old, nullptr);
    if (in_open) {
        close(in[1]);
    }
    if (!options.close_stdout_early) {
        close(out[0]);
    }
    close(err[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    forget_faked_clock(pid);
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

// Linux shows these objects as files in /dev/shm, where stat can tell the owner, but the unlink
// calls take the bare name: for pid 42, /dev/shm/sem.faketime_sem_42 is /faketime_sem_42 to
// sem_unlink. Objects that do not exist are passed over.
void forget_faked_clock(int pid) {
    const std::string id = std::to_string(pid);
    // Only this user's: another user's stale file under the same pid is
    // theirs to remove.
    const auto own = [](const std::string& file) {
        struct stat st {};
        return stat(file.c_str(), &st) == 0 && st.st_uid == geteuid();
    };
    if (own("/dev/shm/faketime_shm_" + id)) (void)shm_unlink(("/faketime_shm_" + id).c_str());
    if (own("/dev/shm/sem.faketime_sem_" + id)) (void)sem_unlink(("/faketime_sem_" + id).c_str());
}

// Gives the C library's text for an error in the locale the environment names. A forked child
// loads that locale, so this process's own is untouched. Answers are kept by error number alone,
// so a locale changed later does not alter one already asked for.
std::string c_library_cause(int error) {
    static std::map<int, std::string> known;
    const auto found = known.find(error);
    if (found != known.end()) {
        return found->second;
    }
    int ends[2];
    if (pipe(ends) != 0) {
        throw std::runtime_error("pipe");
    }
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork");
    }
    if (child == 0) {
        close(ends[0]);
        const locale_t here = newlocale(LC_ALL_MASK, "", nullptr);
        const char* text = strerror_l(error, here != nullptr ? here : LC_GLOBAL_LOCALE);
        (void)!write(ends[1], text, std::strlen(text));
        // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
        // which would otherwise run or be written twice.
        _exit(0);
    }
    // The read loop below ends at end of file, which cannot come while this process holds the
    // write end.
    close(ends[1]);
    std::string text;
    char chunk[256];
    for (ssize_t n = 0; (n = read(ends[0], chunk, sizeof chunk)) != 0;) {
        if (n > 0) {
            text.append(chunk, static_cast<std::size_t>(n));
        } else if (errno != EINTR) {
            break;
        }
    }
    close(ends[0]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return known[error] = text;
}

// Sets this process's environment, which children started later inherit. The path is split:
// "/opt/lib/libx.so" becomes LD_PRELOAD "libx.so", with "/opt/lib" put in front of
// LD_LIBRARY_PATH. An LD_PRELOAD set before is replaced.
void preload_library(const std::string& library) {
    const std::size_t slash = library.rfind('/');
    if (slash == std::string::npos) {
        setenv("LD_PRELOAD", library.c_str(), 1);
        return;
    }
    setenv("LD_PRELOAD", library.substr(slash + 1).c_str(), 1);
    const char* path = std::getenv("LD_LIBRARY_PATH");
    const std::string dir = library.substr(0, slash);
    // An empty old value is not joined on, since the loader takes an empty entry after the colon
    // for the current directory.
    setenv("LD_LIBRARY_PATH",
           (path != nullptr && *path != '\0' ? dir + ":" + path : dir).c_str(), 1);
}

bool faked_clock_works() {
    // The trial run happens on the first call, and its answer serves the rest of the process.
    static const bool works = [] {
        const process_result r = run_process({"sh", FAKED_CLOCK, "2024-03-01", "true"}, {});
        return r.exit_code == 0;
    }();
    return works;
}

namespace {

// The program of a cross build when COMPLEANNO_CROSS_BUILD names its tree,
// after the prefix that starts it there; else this build's own.
std::vector<std::string> program_command() {
    const char* cross = std::getenv("COMPLEANNO_CROSS_BUILD");
    if (cross == nullptr || *cross == '\0') return {COMPLEANNO_BINARY};
    std::vector<std::string> command;
    std::ifstream emulator(std::string(cross) + "/emulator");
    // Each line is one whole argument, so blanks need no quoting. Where the file cannot be opened
    // no prefix is added and the program is started directly.
    for (std::string line; std::getline(emulator, line);) command.push_back(line);
    command.push_back(std::string(cross) + "/compleanno");
    return command;
}

}  // namespace

std::string program_architecture() {
    const char* arch = std::getenv("COMPLEANNO_CROSS_ARCH");
    return arch != nullptr && *arch != '\0' ? arch : "this machine";
}

// Looks at the last word, which is the program itself; an emulator in front of it is not checked.
bool program_built() { return access(program_command().back().c_str(), X_OK) == 0; }

std::vector<std::string> faked_clock_command(const std::string& date) {
    std::vector<std::string> command = {"sh", FAKED_CLOCK, date};
    for (std::string& word : program_command()) command.push_back(std::move(word));
    return command;
}

process_result run_on_terminal(const std::vector<std::string>& argv,
                               const std::vector<terminal_key>& keys, int timeout_seconds) {
    process_result result;
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("openpty");
    }
    // After exec the child has the terminal only as 0, 1 and 2. This process keeps its slave end
    // open to read the settings and write the mark, and so that the master stays readable after
    // the child has ended.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    termios settings{};
    tcgetattr(slave, &settings);
    // With ONLCR off, a newline the program writes arrives as "\n" and not as "\r\n".
    settings.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    tcsetattr(slave, TCSANOW, &settings);

    std::vector<std::string> args = argv;
    std::vector<char*> argp = c_strings(args);
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork");
    }
    if (pid == 0) {
        // The order matters: only a session leader without a controlling terminal can take one
        // with TIOCSCTTY.
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        setenv("LC_ALL", "C.UTF-8", 1);
        execvp(argp[0], argp.data());
        _exit(127);
    }

    const auto seconds_now = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return now.tv_sec;
    };
    time_t deadline = seconds_now() + timeout_seconds;
    const auto late = [&] { return seconds_now() >= deadline; };
    const auto drain_for = [&](int milliseconds) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, milliseconds) > 0 && (p.revents & POLLIN) != 0) {
            drain(master, result.out);
        }
    };
    int status = 0;
    bool ended = false;
    const auto has_ended = [&] {
        // The result is remembered because a child can be reaped once; asking again would fail and
        // look as if it were still running.
        ended = ended || waitpid(pid, &status, WNOHANG) == pid;
        return ended;
    };
    // Until the program reads key by key: typed earlier, the terminal's own
    // line mode would echo the keys.
    const auto editing = [&] {
        termios now{};
        return tcgetattr(slave, &now) == 0 && (now.c_lflag & ICANON) == 0;
    };
    // The waiting loops all read as they wait, so a program that writes much does not block on a
    // full terminal.
    while (!editing() && !has_ended() && !late()) {
        drain_for(5);
    }
    for (const terminal_key& key : keys) {
        if (has_ended() || late()) {
            break;
        }
        const std::size_t shown = result.out.size();
        if (write(master, key.bytes.data(), key.bytes.size()) !=
            static_cast<ssize_t>(key.bytes.size())) {
            throw std::runtime_error("cannot type");
        }
        // A key marked as showing something is followed by a wait for new output before the next
        // is typed. A key that shows nothing must not be marked, or this would last until the
        // program ends or the deadline passes.
        while (key.shows && result.out.size() == shown && !has_ended() && !late()) {
            drain_for(5);
        }
    }
    while (!has_ended() && !late()) {
        drain_for(5);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        result.timed_out = true;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Everything the program wrote comes out before a mark written behind
    // it on the same terminal.
    const std::string mark = "[end of the run]";
    if (write(slave, mark.data(), mark.size()) == static_cast<ssize_t>(mark.size())) {
        std::size_t at = std::string::npos;
        // The mark gets a deadline of its own: after a timeout the old one has passed, and the
        // loop would stop before reading what is left.
        deadline = seconds_now() + timeout_seconds;
        while ((at = result.out.find(mark)) == std::string::npos && !late()) {
            drain_for(10);
        }
        if (at != std::string::npos) {
            result.out.erase(at);
        }
    }
    close(master);
    close(slave);
    forget_faked_clock(pid);
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}
