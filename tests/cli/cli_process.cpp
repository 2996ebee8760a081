/*
 * Runs the program under test as a child process with its own folder, environment and limits, and
 * collects its exit code and output. The constructor forks and executes; the other methods signal,
 * stop or reap the child. A child can be reaped only once, so they share m_ended and m_status:
 * whichever call reaps it records both, and later calls leave the process id alone.
 */
#include "cli_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <linux/capability.h>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

CliProcess::CliProcess(const std::vector<std::string>& args, const fs::path& cwd,
                       const CliLimits& limits, CliOutput output) {
    // Files, not pipes, so that a chatty child never blocks on a full pipe.
    const std::string outFile = (m_capture / "out").string();
    const std::string errFile = (m_capture / "err").string();
    std::vector<std::string> command{KIVARO_EXPORT_BIN};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : command)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Made before the fork: after it, only what is safe in a signal handler.
    std::vector<std::string> environment;
    // The inherited LD_PRELOAD is dropped only when a new one replaces it; 11 is the length of
    // "LD_PRELOAD=".
    for (char** entry = environ; *entry; ++entry)
        if (!limits.preload || std::string_view(*entry).substr(0, 11) != "LD_PRELOAD=")
            environment.emplace_back(*entry);
    if (limits.preload)
        environment.push_back("LD_PRELOAD=" + *limits.preload);
    environment.insert(environment.end(), limits.environment.begin(), limits.environment.end());
    // These pointers lead into the strings of environment, which must not change from here until
    // the exec.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // Both ends stay -1 when output goes to files. Close-on-exec shuts the child's original
    // descriptors, while the copies dup2 makes stay open.
    int pipeEnds[2] = {-1, -1};
    if (output == CliOutput::Pipe && pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    m_pipeReader = pipeEnds[0];

    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = output == CliOutput::Pipe
                            ? pipeEnds[1]
                            : open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = output == CliOutput::Pipe
                            ? pipeEnds[1]
                            : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0)
            _exit(127);
        // As root, files are read and written whatever their permissions say;
        // the program is tested as the users who meet them run it.
        prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE);
        // The bounding set counts at the exec, when root's capabilities are worked out anew.
        // Without the privilege to drop them the calls fail, and that is ignored.
        prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH);
        if (limits.fileBytes) {
            // Ignored, not caught: that survives the exec.
            signal(SIGXFSZ, SIG_IGN);
            // With the signal ignored, a write past the limit fails with EFBIG instead of killing
            // the child. The limit also covers the captured output files.
            const rlimit bytes{*limits.fileBytes, *limits.fileBytes};
            if (setrlimit(RLIMIT_FSIZE, &bytes) != 0)
                _exit(127);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held this end open, a reader of the pipe would never see its end.
    if (pipeEnds[1] >= 0)
        close(pipeEnds[1]);
}

CliProcess::~CliProcess() {
    if (!m_ended) {
        kill(m_pid, SIGKILL);
        Wait();
    }
}

bool CliProcess::Running() {
    // WNOHANG makes waitpid return 0 while the child still runs, so this never blocks.
    if (!m_ended && waitpid(m_pid, &m_status, WNOHANG) == m_pid)
        m_ended = true;
    return !m_ended;
}

void CliProcess::Signal(int signal) {
    if (Running())
        kill(m_pid, signal);
}

void CliProcess::Pause() {
    if (!Running())
        return;
    kill(m_pid, SIGSTOP);
    int status = 0;
    // Waits until the stop has really happened; WUNTRACED also reports a child that ended first.
    while (waitpid(m_pid, &status, WUNTRACED) != m_pid) {
        if (errno != EINTR)
            return;
    }
    if (!WIFSTOPPED(status)) {
        m_status = status;
        m_ended = true;
    }
}

void CliProcess::Resume() {
    if (!m_ended)
        kill(m_pid, SIGCONT);
}

CliRun CliProcess::Wait() {
    while (!m_ended) {
        if (waitpid(m_pid, &m_status, 0) == m_pid || errno != EINTR)
            m_ended = true;
    }
    CliRun run;
    // A child ended by a signal gives -1; 127 can mean that its setup or the exec failed.
    run.exitCode = WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    run.out = ReadAll(m_capture / "out");
    run.err = ReadAll(m_capture / "err");
    return run;
}

CliRun RunCli(const std::vector<std::string>& args, const fs::path& cwd, const CliLimits& limits) {
    // The temporary lives until Wait returns, and its destructor then finds the child already
    // reaped.
    return CliProcess(args, cwd, limits).Wait();
}
