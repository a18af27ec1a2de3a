# `cpack -G DEB` in the build tree makes a Debian package of what
# Install.cmake installs (its copyright and changelog files included), under
# /usr, with the program stripped. Its Depends come from the libraries the
# program links (dpkg-shlibdeps); xdg-open and a CJK font for the tooltips
# are recommended, as the program runs without them.
set(CPACK_PACKAGE_NAME tivorel)
# All four parts: CPack would otherwise drop the last one.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "tivorel developers <tivorel@daroz.example>" CACHE STRING
    "The package's maintainer, as \"Name <address>\"")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rabbits in a corner of the desktop and snow over the screen")
set(CPACK_PACKAGE_DESCRIPTION
    "A small desktop toy for Wayland and X11: a family of four rabbits plays in a\n"
    "borderless window at the bottom-right corner of the desktop, and snow falls\n"
    "over the whole screen without ever catching the mouse. Resting the pointer\n"
    "on the rabbits shows a panel whose icons open the maker's web site or quit.\n"
    ".\n"
    "It runs natively on Wayland compositors that offer the layer-shell (KDE\n"
    "Plasma, sway and other wlroots compositors), and on X11 elsewhere: X.Org,\n"
    "with or without a compositing manager, and XWayland under GNOME.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian files the games, desktop toys among them, in /usr/games; a build
# that puts the program in bin/ is filed with the X programs instead.
if(TIVOREL_INSTALL_BINDIR STREQUAL "games")
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
else()
  set(CPACK_DEBIAN_PACKAGE_SECTION x11)
endif()
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TIVOREL_SITE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-wqy-microhei | fonts-noto-cjk")

include(CPack)
