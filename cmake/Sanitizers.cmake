option(KIVARO_TSAN "Build everything with ThreadSanitizer" OFF)

if(KIVARO_TSAN)
    add_compile_options(-fsanitize=thread -g -O1)
    add_link_options(-fsanitize=thread)
endif()
