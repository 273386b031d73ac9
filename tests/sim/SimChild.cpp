/*
 * Starts tarnel-sim with posix_spawn, its stdout going into a pipe, and reads the first output
 * line as the device path before closing the pipe. stop sends SIGTERM and waits for the child,
 * then sets m_pid to -1, so later calls and the destructor return -1 without signalling again.
 */
#include "SimChild.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace simtest {

SimChild::SimChild(const std::vector<std::string>& options) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> arguments{TARNEL_SIM_BINARY};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // These pointers point into arguments, which must stay alive and unchanged until posix_spawn
    // has run.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int failed = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (failed != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start tarnel-sim");
    }
    // The first line is the device path.
    char c = 0;
    pollfd readable{out[0], POLLIN, 0};
    // Each byte is waited for at most 5 s. Reading stops on a timeout, on end of file or at the
    // newline, which is not kept.
    while (::poll(&readable, 1, 5000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
        m_devicePath += c;
    ::close(out[0]);
    if (m_devicePath.empty()) throw std::runtime_error("tarnel-sim printed no device path");
}

SimChild::~SimChild() {
    stop();
}

int SimChild::stop() {
    if (m_pid < 0) return -1;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
}

}  // namespace simtest
