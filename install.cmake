# What `cmake --install` puts where, and the Debian package that CPack makes of it.
include(GNUInstallDirs)

install(TARGETS framegrab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages and the change log are installed compressed, as Debian has them.
find_program(GZIP gzip REQUIRED)
set(man_page ${CMAKE_BINARY_DIR}/framegrab.1.gz)
set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/changelog
  "framegrab (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Release ${PROJECT_VERSION}.\n\n"
  " -- framegrab contributors <framegrab@users.noreply.github.com>  ${changelog_date}\n")
add_custom_command(OUTPUT ${man_page}
                   COMMAND ${GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/doc/framegrab.1 > ${man_page}
                   DEPENDS ${PROJECT_SOURCE_DIR}/doc/framegrab.1 VERBATIM)
add_custom_command(OUTPUT ${changelog}
                   COMMAND ${GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/changelog > ${changelog}
                   DEPENDS ${CMAKE_BINARY_DIR}/changelog VERBATIM)
add_custom_target(compressed_docs ALL DEPENDS ${man_page} ${changelog})

install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME framegrab)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "framegrab drives a 512 x 256, 256-grey-level frame-grabber card from French
text screens in an 80 x 25 terminal: it freezes and releases the live picture,
previews frames, saves them as PCX, PNG, TIFF or PGM files one at a time or as
a numbered series, and sets the card's base address and the save directory.
It also captures headless, with no terminal, for scripts and cron.
It has a built-in simulated card, whose live picture can be a test chart, any
picture or folder of pictures, a video, a camera (GigE Vision or USB3 Vision
through Aravis, V4L2) or a network stream (RTSP, HTTP, UDP, SRT). With --serve
it shows the live picture and its state to a browser over HTTP (libmicrohttpd,
libjpeg-turbo).")
set(CPACK_PACKAGE_CONTACT "framegrab contributors <framegrab@users.noreply.github.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
