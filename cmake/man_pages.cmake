# The manual pages: Chronex's is written by hand; chronex-sync's is made by help2man from the
# program's own --help and --version, with the sections of docs/man/chronex-sync.h2m, so the
# options are described once. Both are dated by the release, not by the build, and compressed
# without a time stamp, so that every build makes the same bytes. Included by install.cmake.
if(WIN32 OR CMAKE_CROSSCOMPILING)
    return() # manual pages are for the Linux programs, and help2man runs the built one
endif()
find_program(CHRONEX_HELP2MAN help2man REQUIRED)

set(CHRONEX_MAN_DIR ${CMAKE_BINARY_DIR}/man)
# The error numbers, written once for both pages.
set(numbers_file ${PROJECT_SOURCE_DIR}/docs/man/error-numbers.man)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${numbers_file})
file(READ ${numbers_file} CHRONEX_ERROR_NUMBERS)
string(STRIP "${CHRONEX_ERROR_NUMBERS}" CHRONEX_ERROR_NUMBERS)
configure_file(${PROJECT_SOURCE_DIR}/docs/man/Chronex.1.in ${CHRONEX_MAN_DIR}/Chronex.1 @ONLY)

set(include_file ${CHRONEX_MAN_DIR}/chronex-sync.h2m)
configure_file(${PROJECT_SOURCE_DIR}/docs/man/chronex-sync.h2m ${include_file} @ONLY)
add_custom_command(OUTPUT ${CHRONEX_MAN_DIR}/chronex-sync.1
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${CHRONEX_RELEASE_EPOCH} LC_ALL=C.UTF-8
        ${CHRONEX_HELP2MAN} --no-info --section=1 --include=${include_file}
        --output=${CHRONEX_MAN_DIR}/chronex-sync.1 $<TARGET_FILE:chronex-sync>
    DEPENDS chronex-sync ${include_file}
    COMMENT "Making the manual page of chronex-sync with help2man")

set(CHRONEX_MAN_PAGES)
foreach(page IN ITEMS Chronex.1 chronex-sync.1)
    add_custom_command(OUTPUT ${CHRONEX_MAN_DIR}/${page}.gz
        COMMAND ${CHRONEX_GZIP} -9 -n -f -k ${CHRONEX_MAN_DIR}/${page}
        DEPENDS ${CHRONEX_MAN_DIR}/${page} VERBATIM)
    list(APPEND CHRONEX_MAN_PAGES ${CHRONEX_MAN_DIR}/${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${CHRONEX_MAN_PAGES})

install(FILES ${CHRONEX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT chronex)
# man chronex, for the link of that name.
file(CREATE_LINK Chronex.1.gz ${CHRONEX_MAN_DIR}/chronex.1.gz SYMBOLIC)
install(FILES ${CHRONEX_MAN_DIR}/chronex.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT chronex)
