// kivaro-export: the window's export from the command line, for many movies.
#include "cli/export_session.h"
#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/quiet_libraries.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool IsTerminal(int fd) {
    return isatty(fd) == 1;
}

// Falls back to 80 columns when `fd` is no terminal or the terminal reports a width of 0.
std::size_t TerminalWidth(int fd) {
    winsize size = {};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// Started with standard output or error closed, the first file we open
// (the manifest, an image) would take its number and get our messages.
void OpenClosedStandardFiles() {
    // open() returns the lowest free number, so going upwards gives each closed descriptor its own
    // number back.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", O_RDWR);
    }
}

// Quiet wins over the rest. Bars need a terminal on standard error, and an unset TERM does not
// count as dumb.
DisplayStyle StyleFor(const CliOptions& options) {
    if (options.quiet)
        return DisplayStyle::Quiet;
    const char* term = std::getenv("TERM");
    const bool dumb = term != nullptr && std::strcmp(term, "dumb") == 0;
    return IsTerminal(STDERR_FILENO) && !dumb ? DisplayStyle::Bars : DisplayStyle::Lines;
}

} // namespace

int main(int argc, char* argv[]) {
    OpenClosedStandardFiles();
    SilenceLibraries();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParseOutcome parsed = ParseOptions(args, "settings.ini");
    // No options means the program ends here, with text for standard output, an error, or both.
    if (!parsed.options) {
        std::fputs(parsed.output.c_str(), stdout);
        if (!parsed.error.empty())
            std::fprintf(stderr,
                         "kivaro-export: %s\nRun 'kivaro-export --help' to see the options.\n",
                         parsed.error.c_str());
        return parsed.exitCode;
    }

    CatchInterrupts();
    // Filled by position, so the order must match Console's members. Questions go to standard
    // error, so asking needs a terminal there as well as on standard input.
    Console console{stderr,
                    StyleFor(*parsed.options),
                    TerminalWidth(STDERR_FILENO),
                    IsTerminal(STDIN_FILENO) && IsTerminal(STDERR_FILENO),
                    std::cin,
                    std::cerr};
    return RunExport(*parsed.options, console);
}
