# The Debian package, made by CPack from what `cmake --install` puts in place
# (scripts/package.sh). Its version is the project's; its dependencies are the shared
# libraries the programs link (dpkg-shlibdeps) and the fonts the window draws with, so that
# the installed program looks as it does in the build tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quindaro)
set(CPACK_PACKAGE_VENDOR "The QUINDARO developers")
set(CPACK_PACKAGE_CONTACT "${QUINDARO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "eco-themed digital-reel pachinko machine that plays by itself")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quindaro)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUINDARO_MAINTAINER}")
# Not "games": Debian keeps that section for programs installed in /usr/games, and this one
# is /usr/bin/quindaro.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "fonts-ipafont-gothic, fonts-noto-cjk, fonts-rocknroll, fonts-mplus")
# X11's platform plugin comes with Qt's GUI library; on a Wayland desktop this one lets the
# window run natively and be matched to its entry by the desktop id. Without it Qt runs
# through XWayland, where the entry's StartupWMClass does the matching.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
if(NOT QUINDARO_HOME_PAGE STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUINDARO_HOME_PAGE}")
endif()
# Control files owned by root with the modes Debian expects.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The long description below the summary, in lines of Debian's length; CPack indents them
# and marks the blank line as the control format wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "QUINDARO shows the centre display of a Japanese digital-reel pachinko machine
themed on protecting the environment: three big symbol reels over a photograph
of the Earth, a title with a premium lamp, a statistics board, a legend and the
machine's features.

One click on Start and the machine plays by itself for ever: reels spin and
stop, reaches play out as normal, super and group super presentations, jackpots
pay eco points, and kakuhen mode makes games faster, free and luckier. Eco
points are only a score: nothing is bet, paid or won.")

include(CPack)
