# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in the build folder. dpkg-shlibdeps works out the shared
# libraries the binary links; FluidSynth is opened at run time, so it and a General MIDI
# soundfont are named here by hand.
set(CDPLAYER_PACKAGE_NAME mavo-cdplayer)
set(CDPLAYER_PACKAGE_RELEASE 1)
set(CDPLAYER_PACKAGE_VERSION ${PROJECT_VERSION}-${CDPLAYER_PACKAGE_RELEASE})
set(CDPLAYER_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${CDPLAYER_PACKAGE_NAME})

# Debian wants the copyright and a compressed changelog beside each package.
find_program(GZIP gzip REQUIRED)
configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
  COMMAND ${GZIP} -9nf --keep ${PROJECT_BINARY_DIR}/debian/changelog.Debian
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian
  VERBATIM)
add_custom_target(cdplayer_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
# The manual page, compressed as Debian keeps them.
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/cdplayer.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
  COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/data/cdplayer.1 > ${PROJECT_BINARY_DIR}/man/cdplayer.1.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/data/cdplayer.1)
add_custom_target(cdplayer_man ALL DEPENDS ${PROJECT_BINARY_DIR}/man/cdplayer.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/man/cdplayer.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
  DESTINATION ${CDPLAYER_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${CDPLAYER_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "The Mavo Cd Player developers")
set(CPACK_PACKAGE_CONTACT "The Mavo Cd Player developers <developers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small player for audio CDs, WAV files and MIDI files")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CDPLAYER_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://example.org/mavo-cdplayer)
# CPack puts the summary on the first line and indents what follows.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Mavo Cd Player plays audio CDs from a drive or from a CUE/BIN disc image,
WAV files and MIDI files through the desktop's sound server (PulseAudio or
PipeWire), in one small fixed-size window. It lists a disc's tracks, shows
the length and the time played, and answers the desktop's media keys and
player controls (MPRIS).")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
list(GET FLUIDSYNTH_LINK_LIBRARIES 0 CDPLAYER_FLUIDSYNTH_LIBRARY)
soname_of(${CDPLAYER_FLUIDSYNTH_LIBRARY} CDPLAYER_FLUIDSYNTH_SONAME)
string(REGEX REPLACE "\\.so\\.([0-9]+)$" "\\1" CDPLAYER_FLUIDSYNTH_PACKAGE ${CDPLAYER_FLUIDSYNTH_SONAME})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CDPLAYER_FLUIDSYNTH_PACKAGE}, timgm6mb-soundfont | fluid-soundfont-gm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
