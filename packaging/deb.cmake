# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: scripts/package configures the build for it (prefix /usr, the
# dpkg-buildflags hardening flags) and runs CPack.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantorel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vantorel developers <cheats@vantorel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "browse and keep a collection of video-game cheats")
# Debian wants the lines of the long description below 80 characters; CPack keeps them as given.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Vantorel keeps video-game cheat texts in plain files: one list of games for"
    "each machine type (PC, N64, PSX2, PSX, DC and GB) and one cheat file for each"
    "game. Pick a machine type and a game from the sorted list to read its cheat;"
    "add new cheats, save the shown cheat to a file or print it."
    ""
    "The vantorel-check command checks a collection's lists against its cheat"
    "files. A small sample collection is included, and copied as the user's own"
    "collection on the first start.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.vantorel.example/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The faces the windows ask for by name, which no library dependency brings.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/strip.cmake)
include(CPack)
