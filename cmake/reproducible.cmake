# The same sources make the same programs wherever they are built: the paths of the source and
# build trees are written into the debug information, and through it into the build id that
# even a stripped program keeps, so both are mapped to fixed names. Included before the
# targets are made. (The package's own dates are package.cmake's.)
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
endif()
# The build tree inside the source tree is the more specific path: the compiler tries the last
# map given first.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
