# Run by the install (install(CODE)): gives each of CHRONEX_PROGRAMS, installed in
# CHRONEX_BINDIR, to root and the group CHRONEX_ADMIN_GROUP with mode 0750, and then the
# permitted capability to set the clock, which the programs raise only around the one call that
# sets it. chown clears file capabilities, so setcap comes last. Where this cannot be done the
# install still succeeds and says so once per program: the program then runs without the right
# and reports that it has none.

if(IS_ABSOLUTE "${CHRONEX_BINDIR}")
    set(bindir "$ENV{DESTDIR}${CHRONEX_BINDIR}")
else()
    set(bindir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${CHRONEX_BINDIR}")
endif()

# Reasons that hold for every program, found once.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND getent group "${CHRONEX_ADMIN_GROUP}"
    RESULT_VARIABLE no_group OUTPUT_QUIET ERROR_QUIET)
find_program(CHRONEX_SETCAP setcap PATHS /usr/sbin /sbin NO_CACHE)
if(NOT uid STREQUAL "0")
    set(common_reason "the install does not run as root")
elseif(no_group)
    set(common_reason "there is no group ${CHRONEX_ADMIN_GROUP}")
elseif(NOT CHRONEX_SETCAP)
    set(common_reason "setcap is missing: it comes with the package libcap2-bin")
else()
    set(common_reason "")
endif()

# Runs one step unless an earlier one failed; the first line of its error becomes the reason.
macro(chronex_grant_step)
    if(reason STREQUAL "")
        execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed
            OUTPUT_QUIET ERROR_VARIABLE error ERROR_STRIP_TRAILING_WHITESPACE)
        if(failed)
            string(REGEX REPLACE "\n.*" "" reason "${error}")
            if(reason STREQUAL "")
                list(JOIN ARGN " " reason)
                set(reason "${reason} failed")
            endif()
        endif()
    endif()
endmacro()

foreach(program IN LISTS CHRONEX_PROGRAMS)
    set(path "${bindir}/${program}")
    set(reason "${common_reason}")
    chronex_grant_step(chown "root:${CHRONEX_ADMIN_GROUP}" "${path}")
    chronex_grant_step(chmod 0750 "${path}")
    chronex_grant_step("${CHRONEX_SETCAP}" cap_sys_time=p "${path}")
    if(NOT reason STREQUAL "")
        message(NOTICE "${program}: could not give ${path} the right to set the clock "
            "(${reason}); it will report that it has no right to set the clock. As root: "
            "chown root:${CHRONEX_ADMIN_GROUP} ${path} && chmod 0750 ${path} && "
            "setcap cap_sys_time=p ${path}")
    endif()
endforeach()
