# Installation (GNUInstallDirs) and the Debian package (CPack DEB).
# Included at the end of the top-level CMakeLists.txt, once every target exists;
# programs that are not part of this checkout are left out.
include(GNUInstallDirs)

if(TARGET kalvaro)
  install(TARGETS kalvaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET kalvaro-export)
  install(TARGETS kalvaro-export RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET kalvaro-capture)
  install(TARGETS kalvaro-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# Installed under a name that says whose simulator it is; the build tree keeps
# "scope-sim", which the scripts and tests run. install(PROGRAMS) neither
# strips nor rewrites an RPATH as install(TARGETS) does: the strip is done
# here, and the simulator links no library of this build dynamically
# (tests/package checks every installed program for a build-tree RPATH).
if(TARGET scope-sim)
  install(PROGRAMS $<TARGET_FILE:scope-sim>
          DESTINATION ${CMAKE_INSTALL_BINDIR}
          RENAME kalvaro-scope-sim)
  if(CMAKE_STRIP)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\"
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kalvaro-scope-sim\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endif()
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/samples/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kalvaro/samples
        FILES_MATCHING PATTERN "*.hmg")

add_subdirectory(${PROJECT_SOURCE_DIR}/data ${PROJECT_BINARY_DIR}/data)

# The Debian package: kalvaro_0.2_amd64.deb, made by scripts/package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kalvaro")
set(KALVARO_MAINTAINER "Kalvaro developers <kalvaro@example.org>"
    CACHE STRING "Maintainer field of the Debian package: name <e-mail>")
set(CPACK_PACKAGE_CONTACT "${KALVARO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "spectrum analyser for the Hameg HM407 oscilloscope")
set(CPACK_PACKAGE_DESCRIPTION
    "Kalvaro fetches the stored waveform of channel 1, channel 2 or both from a
Hameg HM407 digital storage oscilloscope over an RS-232 line, transforms it
with a 512-point FFT and draws the magnitude spectrum under a frequency grid
set by the oscilloscope's timebase. It saves and loads waveform files and
prints its window. The package also holds kalvaro-export, which turns waveform
files into PNG plots and CSV spectra, kalvaro-capture, which fetches, saves and
measures records from scripts with a pass/fail exit status, a simulated
oscilloscope on a pseudo-terminal (kalvaro-scope-sim) and a few sample
waveform files.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY kalvaro)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link (Qt 6, the C++ runtime, libc) come
# from dpkg-shlibdeps with the versions this build needs. What Qt loads at run
# time is not seen there: the platform plugins (xcb, wayland, offscreen) and
# the font the plot's labels are drawn in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
# Qt's own dialogs in German when the window's texts are German.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
