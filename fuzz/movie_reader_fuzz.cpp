#include "movie/library_log.h"
#include "read_movie_input.h"

#include <cstdio>
#include <cstdlib>

// Damaged input is all a fuzzer feeds the reader, and its warnings would
// bury the one line that matters.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietMovieLibraries();
    return 0;
}

// A broken rule is a find just as a crash is: the input is kept and the run stops.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const MovieReading reading = ReadMovieBytes({data, size});
    for (const std::string& fault : reading.faults)
        std::fprintf(stderr, "movie misread: %s\n", fault.c_str());
    if (!reading.faults.empty())
        std::abort();
    return 0;
}
