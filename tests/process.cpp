#include "tests/process.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace {

void drain(int fd, std::string& into) {
    char chunk[65536];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
        into.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace

process_result run_process(const std::vector<std::string>& argv, const process_options& options) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.close_stdin) {
        posix_spawn_file_actions_addclose(&actions, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    }
    if (options.stdout_path.empty()) {
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, options.stdout_path.c_str(), O_WRONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);

    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e) {
        env_strings.emplace_back(*e);
    }
    for (const std::string& extra : options.env) {
        env_strings.push_back(extra);
    }
    std::vector<char*> envp;
    envp.reserve(env_strings.size() + 1);
    for (std::string& s : env_strings) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    argp.reserve(args.size() + 1);
    for (std::string& s : args) {
        argp.push_back(s.data());
    }
    argp.push_back(nullptr);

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
    std::size_t written = 0;
    bool in_open = true;
    if (options.input.empty()) {
        close(in[1]);
        in_open = false;
    }
    process_result result;
    bool out_open = true, err_open = true;
    if (options.close_stdout_early) {
        close(out[0]);
        out_open = false;
    }
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += options.timeout_seconds;
    while (out_open || err_open || in_open) {
        int wait_ms = -1;
        if (options.timeout_seconds > 0) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const long long left = (deadline.tv_sec - now.tv_sec) * 1000LL +
                                   (deadline.tv_nsec - now.tv_nsec) / 1000000;
            if (left <= 0) {
                kill(pid, SIGKILL);
                result.timed_out = true;
                break;
            }
            wait_ms = static_cast<int>(left);
        }
        pollfd fds[3];
        int n = 0;
        int out_at = -1, err_at = -1, in_at = -1;
        if (out_open) { out_at = n; fds[n++] = {out[0], POLLIN, 0}; }
        if (err_open) { err_at = n; fds[n++] = {err[0], POLLIN, 0}; }
        if (in_open) { in_at = n; fds[n++] = {in[1], POLLOUT, 0}; }
        if (poll(fds, static_cast<nfds_t>(n), wait_ms) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (out_at >= 0 && fds[out_at].revents != 0) {
            const std::size_t before = result.out.size();
            drain(out[0], result.out);
            if (result.out.size() == before) out_open = false;
        }
        if (err_at >= 0 && fds[err_at].revents != 0) {
            const std::size_t before = result.err.size();
            drain(err[0], result.err);
            if (result.err.size() == before) err_open = false;
        }
        if (in_at >= 0 && fds[in_at].revents != 0) {
            const ssize_t w = write(in[1], options.input.data() + written, options.input.size() - written);
            if (w > 0) written += static_cast<std::size_t>(w);
            if ((w < 0 && errno != EAGAIN) || written == options.input.size()) {
                close(in[1]);
                in_open = false;
            }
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

void forget_faked_clock(int pid) {
    const std::string id = std::to_string(pid);
    (void)shm_unlink(("/faketime_shm_" + id).c_str());
    (void)sem_unlink(("/faketime_sem_" + id).c_str());
}

std::vector<std::string> faked_clock_command(const std::string& date) {
    return {"sh", FAKED_CLOCK, date, COMPLEANNO_BINARY};
}
