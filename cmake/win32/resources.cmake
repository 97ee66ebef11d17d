# The Windows program's own resources, compiled by the toolchain's windres: the icon, the
# string table, the version record (from the project's version) and the manifest.
# Include from the top CMakeLists.txt: the resource language must be enabled at the top level.
enable_language(RC)
find_program(CHRONEX_ICOTOOL icotool REQUIRED)
find_program(CHRONEX_RSVG_CONVERT rsvg-convert REQUIRED)

set(CHRONEX_RES_DIR ${CMAKE_CURRENT_LIST_DIR}/../../res)
cmake_path(NORMAL_PATH CHRONEX_RES_DIR)

# Adds the resources to TARGET, the program built as Chronex.exe.
function(chronex_add_windows_resources target)
    set(out ${CMAKE_BINARY_DIR}/generated/windows)
    file(MAKE_DIRECTORY ${out})

    # Each size Windows shows it in (title bar, taskbar, Explorer's views, at 100 to 200 %
    # scaling), so that none is scaled down from another, each rendered from the SVG. The 256
    # one's pixels are also those the program embeds (res/chronex.rgba, committed from the same
    # render by scripts/render-icon), which tests/pe/check-resources holds them to. All 32 bits
    # with alpha, stored as bitmaps with their masks, which is what icotool -c
    # makes of the PNGs (its -r would store them as PNGs).
    set(images)
    foreach(size IN ITEMS 16 20 24 32 40 48 64 256)
        set(image ${out}/chronex-${size}.png)
        add_custom_command(OUTPUT ${image}
            COMMAND ${CHRONEX_RSVG_CONVERT} --width=${size} --height=${size} --format=png
                --output=${image} ${CHRONEX_RES_DIR}/chronex.svg
            DEPENDS ${CHRONEX_RES_DIR}/chronex.svg
            VERBATIM)
        list(APPEND images ${image})
    endforeach()
    set(CHRONEX_ICON_FILE ${out}/chronex.ico)
    add_custom_command(OUTPUT ${CHRONEX_ICON_FILE}
        COMMAND ${CHRONEX_ICOTOOL} -c -o ${CHRONEX_ICON_FILE} ${images}
        DEPENDS ${images}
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
    configure_file(${CHRONEX_RES_DIR}/win32/chronex.manifest.in ${CHRONEX_MANIFEST_FILE} @ONLY)

    set(rc ${out}/chronex.rc)
    configure_file(${CHRONEX_RES_DIR}/win32/chronex.rc.in ${rc} @ONLY)
    set_source_files_properties(${rc} PROPERTIES
        INCLUDE_DIRECTORIES ${CHRONEX_RES_DIR}
        OBJECT_DEPENDS "${CHRONEX_ICON_FILE};${CHRONEX_MANIFEST_FILE}")
    target_sources(${target} PRIVATE ${rc} ${CHRONEX_ICON_FILE})
endfunction()
