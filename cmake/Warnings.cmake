option(KIVARO_WERROR "Treat compiler warnings as errors" OFF)

function(kivaro_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor
                                             -Wold-style-cast -Woverloaded-virtual -Wpedantic)
    if(KIVARO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
