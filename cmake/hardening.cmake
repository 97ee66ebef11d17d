# The hardening Debian gives the programs it builds itself (dpkg-buildflags with
# hardening=+all): stack protector and stack clash protection, control-flow protection,
# format checks, fortified C library calls, position-independent executables, and a read-only
# relocation table resolved at start-up. The programs carry the capability to set the clock,
# so they get the same. For native ELF builds only: a Windows build has its own linker and
# C library. Included before the targets are made, so that every target gets the flags.
if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
endif()

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# Stack clash protection exists for most processors, control-flow protection for x86 alone
# (Debian uses it on amd64 and i386): each only where the compiler takes it.
include(CheckCXXCompilerFlag)
foreach(flag IN ITEMS -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "CHRONEX_HAS${flag}" supported)
    check_cxx_compiler_flag(${flag} ${supported})
    if(${supported})
        add_compile_options(${flag})
    endif()
endforeach()
# Fortified calls need the optimiser, and with -O0 the C library warns on every file: only
# the optimised build types get them (the sanitizer builds are Debug builds).
add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_link_options(LINKER:-z,relro LINKER:-z,now)
