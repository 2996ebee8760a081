option(KIVARO_TSAN "Build everything with ThreadSanitizer" OFF)
option(KIVARO_ASAN "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KIVARO_FUZZ "Build the libFuzzer harnesses (clang), everything under ASan and UBSan" OFF)

if(KIVARO_TSAN)
    add_compile_options(-fsanitize=thread -g -O1)
    add_link_options(-fsanitize=thread)
endif()

# Undefined behaviour stops the program, so that a test or the fuzzer fails on it.
set(KIVARO_ASAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)

if(KIVARO_ASAN)
    add_compile_options(${KIVARO_ASAN_FLAGS} -g -O1)
    add_link_options(-fsanitize=address,undefined)
endif()

if(KIVARO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "KIVARO_FUZZ needs clang (libFuzzer): -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # Our code reports its coverage to the fuzzer; FFmpeg's system build does not.
    add_compile_options(${KIVARO_ASAN_FLAGS} -fsanitize=fuzzer-no-link -g)
    add_link_options(-fsanitize=address,undefined)
endif()
