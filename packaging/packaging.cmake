# What an installed game needs beside its binary, and the Debian package made of it.
# `scripts/package.sh` builds the package (preset `package`: a release build installed under
# /usr with the game in /usr/games).

set(THRONG_APP_ID org.throng.Throng)

# The icon, drawn by our own code: one SVG and a PNG per size.
add_executable(throng_icon packaging/throng_icon.cpp)
target_link_libraries(throng_icon PRIVATE PkgConfig::STB)
set(THRONG_ICON_SIZES 16 24 32 48 64 128 256)
set(THRONG_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(THRONG_ICON_FILES ${THRONG_ICON_DIR}/throng.svg)
foreach(size ${THRONG_ICON_SIZES})
  list(APPEND THRONG_ICON_FILES ${THRONG_ICON_DIR}/throng-${size}.png)
endforeach()
add_custom_command(OUTPUT ${THRONG_ICON_FILES}
  COMMAND throng_icon ${THRONG_ICON_DIR}
  DEPENDS throng_icon
  COMMENT "Drawing the icon")

# The manual page, made from the game's own --help so the two never differ.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(THRONG_MANPAGE ${CMAKE_BINARY_DIR}/throng.6.gz)
add_custom_command(OUTPUT ${THRONG_MANPAGE}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
    ${CMAKE_COMMAND} -DTHRONG=$<TARGET_FILE:throng> -DTEMPLATE=${CMAKE_SOURCE_DIR}/packaging/throng.6.in
      -DOUT=${CMAKE_BINARY_DIR}/throng.6 -P ${CMAKE_SOURCE_DIR}/packaging/manpage.cmake
  COMMAND ${GZIP_PROGRAM} -9nf ${CMAKE_BINARY_DIR}/throng.6
  DEPENDS throng ${CMAKE_SOURCE_DIR}/packaging/throng.6.in ${CMAKE_SOURCE_DIR}/packaging/manpage.cmake
  COMMENT "Writing the manual page from --help")

add_custom_target(throng_desktop_files ALL DEPENDS ${THRONG_ICON_FILES} ${THRONG_MANPAGE})

# An installed game finds its levels in share/throng/levels beside its bin/ (or games/) folder.
install(TARGETS throng RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY levels/ DESTINATION ${CMAKE_INSTALL_DATADIR}/throng/levels FILES_MATCHING PATTERN "*.json")
install(FILES packaging/${THRONG_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${THRONG_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${THRONG_ICON_DIR}/throng.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${THRONG_ICON_SIZES})
  install(FILES ${THRONG_ICON_DIR}/throng-${size}.png RENAME throng.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${THRONG_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME throng)
set(CPACK_PACKAGE_VENDOR "Throng developers")
set(CPACK_PACKAGE_CONTACT "Throng developers <throng@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "single-player 3D arena game about crowds")
set(CPACK_PACKAGE_DESCRIPTION "Steer a leader whose followers trail it in formation while five \
rival leaders roam with crowds of their own. Capture houses to grow your crowd; when two crowds \
meet, the larger wins the other's members over. Coins from each match buy upgrades you keep. \
Levels are JSON files a player can write; throng --check-level tries one out.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binary links, as dpkg-shlibdeps finds them; the HUD's font is read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
