#pragma once

#include "fixtures/temp_dir.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

struct CliRun {
    int exitCode = -1; // -1 when the program did not end by itself
    std::string out;
    std::string err;
};

// What the process may not go beyond.
struct CliLimits {
    // RLIMIT_FSIZE, with SIGXFSZ ignored: a write past it fails with EFBIG, as
    // on a full disk. It also bounds what standard output and error can hold.
    std::optional<rlim_t> fileBytes;
    // LD_PRELOAD for the program alone.
    std::optional<std::string> preload = {};
    // More NAME=value entries for its environment.
    std::vector<std::string> environment = {};
};

// Where the program's standard output and error go.
enum class CliOutput {
    Files, // read back by Wait()
    Pipe,  // both into one pipe, read through PipeReader(), as `2>&1 | head` would
};

// The built kivaro-export running with `args` in the folder `cwd`, standard
// input from /dev/null. Waits for it when it goes.
class CliProcess {
public:
    CliProcess(const std::vector<std::string>& args, const std::filesystem::path& cwd,
               const CliLimits& limits = {}, CliOutput output = CliOutput::Files);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Whether it has not ended yet.
    bool Running();
    void Signal(int signal);
    // SIGSTOP, back once every thread of it has stopped; Resume lets it go on.
    void Pause();
    void Resume();
    CliRun Wait();
    // The reading end of the pipe, ours to close; -1 with CliOutput::Files.
    int PipeReader() const { return m_pipeReader; }

private:
    TempDir m_capture{"kivaro-cli-out"};
    pid_t m_pid = -1;
    int m_pipeReader = -1;
    int m_status = 0;
    bool m_ended = false;
};

// Runs it to its end.
CliRun RunCli(const std::vector<std::string>& args, const std::filesystem::path& cwd,
              const CliLimits& limits = {});
