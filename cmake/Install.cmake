# What `cmake --install` puts where, by the freedesktop and Debian
# conventions: the program, its menu entry, the icon for every size under
# hicolor, the AppStream metainfo that software centres read, the man page,
# and the copyright and changelog files. A desktop toy is filed with the
# games in Debian, as other snow and pet programs are: the program goes to
# games/ and its man page to section 6.
include(GNUInstallDirs)
set(TIVOREL_INSTALL_BINDIR games CACHE STRING
    "Where the program is installed, under the prefix (games, as Debian files desktop toys; or bin)")

# Installing takes what is built and builds nothing, as `cmake --install`
# does: so `make install` and cpack (which installs) never rebuild the tree,
# and a package made while the tests run cannot relink a test under them.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(TIVOREL_SCREENSHOT_URL "https://daroz.example/tivorel-screenshot.png" CACHE STRING
    "The https address where docs/tivorel-screenshot.png is published, for software centres")
# The AppStream component id: the maker's domain, reversed, and the program.
set(TIVOREL_APP_ID example.daroz.tivorel)

# The addresses go into XML, where & and < have a meaning of their own.
foreach(name TIVOREL_SITE_URL TIVOREL_SCREENSHOT_URL)
  string(REPLACE "&" "&amp;" ${name}_XML "${${name}}")
  string(REPLACE "<" "&lt;" ${name}_XML "${${name}_XML}")
  string(REPLACE ">" "&gt;" ${name}_XML "${${name}_XML}")
endforeach()
configure_file(res/tivorel.metainfo.xml.in ${TIVOREL_APP_ID}.metainfo.xml @ONLY)
configure_file(docs/tivorel.6.in tivorel.6 @ONLY)
# Man pages and changelogs go in compressed; -n leaves the time stamp out,
# so that a build of the same sources makes the same package.
configure_file(cmake/debian/changelog changelog COPYONLY)
add_custom_command(OUTPUT tivorel.6.gz changelog.gz
                   COMMAND gzip -9 -n -k -f tivorel.6 changelog
                   DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/tivorel.6 ${CMAKE_CURRENT_BINARY_DIR}/changelog
                   COMMENT "Compressing the man page and the changelog"
                   VERBATIM)
add_custom_target(tivorel_man ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/tivorel.6.gz
                                          ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)

install(TARGETS tivorel RUNTIME DESTINATION ${TIVOREL_INSTALL_BINDIR})
install(FILES res/tivorel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48 64 128 256)
  install(FILES res/icons/tivorel-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tivorel.png)
endforeach()
install(FILES res/icons/tivorel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${TIVOREL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tivorel.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The copyright file in the machine-readable format that Debian reads.
install(FILES cmake/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
