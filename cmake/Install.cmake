# What `cmake --install` puts in place, by the Debian and freedesktop conventions: the
# programs, and with the window program its desktop entry, icons, AppStream data and manual
# page, all named by QUINDARO_APP_ID, and the package's copyright and changelog (Debian's
# changelog.gz of a package made by its own developers, with no separate upstream).
include(GNUInstallDirs)

# The command-line simulator, wherever in the tree it is defined.
if(TARGET quindaro-sim)
  install(TARGETS quindaro-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(NOT QUINDARO_BUILD_APP)
  return()
endif()

install(TARGETS quindaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Both defaults are placeholders for a packager to replace; a package built with either
# still installs and runs.
set(maintainer_placeholder "The QUINDARO developers <developers@quindaro.example>")
set(screenshot_placeholder
  "https://raw.githubusercontent.com/quindaro/quindaro/v${PROJECT_VERSION}/docs/window.png")
set(QUINDARO_MAINTAINER "${maintainer_placeholder}"
  CACHE STRING "Who answers for the package: the Debian Maintainer field and changelog")
# Software centres fetch the screenshot from here; it must be reachable once released.
set(QUINDARO_SCREENSHOT_URL "${screenshot_placeholder}"
  CACHE STRING "Web address of the screenshot named in the AppStream metadata (https://)")
# Which of them were left at their placeholders, for scripts/package.sh to say so.
set(placeholders "")
if(QUINDARO_MAINTAINER STREQUAL maintainer_placeholder)
  list(APPEND placeholders QUINDARO_MAINTAINER)
endif()
if(QUINDARO_SCREENSHOT_URL STREQUAL screenshot_placeholder)
  list(APPEND placeholders QUINDARO_SCREENSHOT_URL)
endif()
set(QUINDARO_PLACEHOLDERS "${placeholders}" CACHE INTERNAL "settings left at their placeholders")
# Both end up in generated files (XML, Debian control): only plain text of the expected form.
if(NOT QUINDARO_SCREENSHOT_URL MATCHES "^https://[A-Za-z0-9.-]+(/[A-Za-z0-9._~!$'()*+,;=:@%/-]*)?$")
  message(FATAL_ERROR "QUINDARO_SCREENSHOT_URL must be an https:// address without a query "
    "(got \"${QUINDARO_SCREENSHOT_URL}\")")
endif()
if(NOT QUINDARO_MAINTAINER MATCHES "^[A-Za-z0-9 ._-]+ <[A-Za-z0-9._+-]+@[A-Za-z0-9.-]+>$")
  message(FATAL_ERROR "QUINDARO_MAINTAINER must read \"Name <address>\" "
    "(got \"${QUINDARO_MAINTAINER}\")")
endif()

# The AppStream metadata's optional parts. The home-page address is checked at the top level
# as URL characters only, of which XML wants only the ampersand escaped.
set(QUINDARO_METAINFO_HOMEPAGE "")
if(NOT QUINDARO_HOME_PAGE STREQUAL "")
  string(REPLACE "&" "&amp;" home_page_xml "${QUINDARO_HOME_PAGE}")
  set(QUINDARO_METAINFO_HOMEPAGE "\n  <url type=\"homepage\">${home_page_xml}</url>")
endif()
# The screenshot only where a packager named its real address: the placeholder's leads nowhere,
# and a validator or software centre that tried to fetch it would fail.
set(QUINDARO_METAINFO_SCREENSHOTS "")
if(NOT QUINDARO_SCREENSHOT_URL STREQUAL screenshot_placeholder)
  string(CONCAT QUINDARO_METAINFO_SCREENSHOTS
    "\n  <screenshots>"
    "\n    <screenshot type=\"default\">"
    "\n      <caption>The machine before Start</caption>"
    "\n      <caption xml:lang=\"ja\">Start を押す前の台</caption>"
    "\n      <image type=\"source\" width=\"705\" height=\"694\">${QUINDARO_SCREENSHOT_URL}</image>"
    "\n    </screenshot>"
    "\n  </screenshots>")
endif()
set(QUINDARO_METAINFO_BINARIES "\n    <binary>quindaro</binary>")
if(TARGET quindaro-sim)
  string(APPEND QUINDARO_METAINFO_BINARIES "\n    <binary>quindaro-sim</binary>")
endif()

# Debian's changelog dates are RFC 5322; the release date is kept as ISO 8601 beside the
# version, as AppStream wants it.
if(NOT QUINDARO_RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]$")
  message(FATAL_ERROR "QUINDARO_RELEASE_DATE must read YYYY-MM-DD (got \"${QUINDARO_RELEASE_DATE}\")")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -R -d "${QUINDARO_RELEASE_DATE}"
  OUTPUT_VARIABLE QUINDARO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)

set(packaging_in "${PROJECT_SOURCE_DIR}/packaging")
set(packaging_out "${PROJECT_BINARY_DIR}/packaging")
configure_file(${packaging_in}/quindaro.desktop.in
  ${packaging_out}/${QUINDARO_APP_ID}.desktop @ONLY)
configure_file(${packaging_in}/quindaro.metainfo.xml.in
  ${packaging_out}/${QUINDARO_APP_ID}.metainfo.xml @ONLY)
configure_file(${packaging_in}/copyright.in ${packaging_out}/copyright @ONLY)
configure_file(${packaging_in}/quindaro.6.in ${packaging_out}/quindaro.6 @ONLY)
configure_file(${packaging_in}/changelog.in ${packaging_out}/changelog @ONLY)
set(manual_pages quindaro.6)
if(TARGET quindaro-sim)
  configure_file(${packaging_in}/quindaro-sim.6.in ${packaging_out}/quindaro-sim.6 @ONLY)
  list(APPEND manual_pages quindaro-sim.6)
endif()

# Debian wants manual pages and changelogs gzipped at the best compression and without a
# timestamp, so that the same tree always makes the same files.
find_program(QUINDARO_GZIP gzip REQUIRED)
set(gzipped "")
foreach(name ${manual_pages} changelog)
  add_custom_command(OUTPUT ${packaging_out}/${name}.gz
    COMMAND ${QUINDARO_GZIP} -9nkf ${packaging_out}/${name}
    DEPENDS ${packaging_out}/${name}
    COMMENT "Compressing ${name}")
  list(APPEND gzipped ${packaging_out}/${name}.gz)
endforeach()
add_custom_target(quindaro_packaging_docs ALL DEPENDS ${gzipped})

install(FILES ${packaging_out}/${QUINDARO_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_out}/${QUINDARO_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(px 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/app-icon-${px}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${px}x${px}/apps
    RENAME ${QUINDARO_APP_ID}.png)
endforeach()
foreach(page ${manual_pages})
  install(FILES ${packaging_out}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endforeach()
install(FILES ${packaging_out}/copyright ${packaging_out}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
