# Debian ships OpenCV's CMake config only with libopencv-dev, which drags in
# highgui and Qt 5. We need four modules, so we find them one by one.
find_path(OpenCVModules_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)

set(_kivaro_opencv_modules core imgproc imgcodecs videoio)
set(OpenCVModules_LIBRARIES)
foreach(module IN LISTS _kivaro_opencv_modules)
    find_library(OpenCVModules_${module}_LIBRARY opencv_${module})
    list(APPEND OpenCVModules_LIBRARIES OpenCVModules_${module}_LIBRARY)
endforeach()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCVModules
    REQUIRED_VARS OpenCVModules_INCLUDE_DIR ${OpenCVModules_LIBRARIES})

if(OpenCVModules_FOUND)
    foreach(module IN LISTS _kivaro_opencv_modules)
        if(NOT TARGET OpenCV::${module})
            add_library(OpenCV::${module} UNKNOWN IMPORTED)
            set_target_properties(OpenCV::${module} PROPERTIES
                IMPORTED_LOCATION "${OpenCVModules_${module}_LIBRARY}"
                INTERFACE_INCLUDE_DIRECTORIES "${OpenCVModules_INCLUDE_DIR}")
        endif()
    endforeach()
endif()
