# The Windows program's own resources, compiled by the toolchain's windres: the icon, the
# string table, the version record (from the project's version) and the manifest.
# Include from the top CMakeLists.txt: the resource language must be enabled at the top level.
enable_language(RC)
find_program(CHRONEX_ICOTOOL icotool REQUIRED)

set(CHRONEX_RES_DIR ${CMAKE_CURRENT_LIST_DIR}/../res)
cmake_path(NORMAL_PATH CHRONEX_RES_DIR)

# Adds the resources to TARGET, the program built as Chronex.exe.
function(chronex_add_windows_resources target)
    set(out ${CMAKE_BINARY_DIR}/generated/windows)
    file(MAKE_DIRECTORY ${out})

    # One 256 x 256 image, 32 bits with alpha, stored as a bitmap with its mask, which is what
    # icotool -c makes of the PNG (its -r would store the PNG itself).
    set(CHRONEX_ICON_FILE ${out}/chronex.ico)
    add_custom_command(OUTPUT ${CHRONEX_ICON_FILE}
        COMMAND ${CHRONEX_ICOTOOL} -c -o ${CHRONEX_ICON_FILE} ${CHRONEX_RES_DIR}/chronex.png
        DEPENDS ${CHRONEX_RES_DIR}/chronex.png
        COMMENT "Making the Windows icon chronex.ico"
        VERBATIM)

    # The common controls of the program's own processor: the system refuses to start a
    # program whose manifest names another's.
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(CHRONEX_MANIFEST_ARCHITECTURE amd64)
    else()
        set(CHRONEX_MANIFEST_ARCHITECTURE x86)
    endif()
    set(CHRONEX_MANIFEST_FILE ${out}/chronex.manifest)
    configure_file(${CHRONEX_RES_DIR}/windows/chronex.manifest.in ${CHRONEX_MANIFEST_FILE} @ONLY)

    set(rc ${out}/chronex.rc)
    configure_file(${CHRONEX_RES_DIR}/windows/chronex.rc.in ${rc} @ONLY)
    set_source_files_properties(${rc} PROPERTIES
        INCLUDE_DIRECTORIES ${CHRONEX_RES_DIR}
        OBJECT_DEPENDS "${CHRONEX_ICON_FILE};${CHRONEX_MANIFEST_FILE}")
    target_sources(${target} PRIVATE ${rc} ${CHRONEX_ICON_FILE})
endfunction()
