# Shipping: the manual page and the documents that go with the program, the
# packages CPack makes of them (a .deb on Linux, a .zip for Windows), and the
# tests that check what the packages hold.
include(GNUInstallDirs)

set(VELUMIR_MAINTAINER "velumir developers <velumir@users.noreply.invalid>"
    CACHE STRING "Maintainer named in the packages: Name <address>")
set(VELUMIR_HOMEPAGE "" CACHE STRING "Home page named in the packages (optional)")
set(velumir_summary "CUE sheet writer for albums of Musepack files")

find_program(VELUMIR_GZIP gzip)

# Compresses a file into the build tree the way Debian wants it: maximum
# compression, no name and no time stamp in the header (gzip -9n).
function(velumir_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${VELUMIR_GZIP} -9n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${output}"
    VERBATIM)
endfunction()

# Debian's hardening flags (dpkg-buildflags with hardening=+all) for the
# program the package ships and the libraries it is made of: fortified
# libc calls where the build optimizes, a stack protector, a position
# independent executable, and relocations resolved and made read-only at
# start (relro, bindnow).
option(VELUMIR_HARDENING "Build with Debian's hardening flags" ON)
# Sanitized and fuzzing builds ship nowhere, and their runtimes and the
# fortified calls do not mix.
if(VELUMIR_HARDENING AND NOT WIN32 AND NOT MSVC AND NOT VELUMIR_SANITIZE AND NOT VELUMIR_TSAN
   AND NOT VELUMIR_FUZZ)
  include(CheckPIESupported)
  check_pie_supported()
  foreach(target velumir_text velumir_tags velumir_platform velumir_app velumir)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${target} PRIVATE
      $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>
      -fstack-protector-strong -Wformat -Werror=format-security)
  endforeach()
  target_link_options(velumir PRIVATE -Wl,-z,relro -Wl,-z,now)
endif()

if(WIN32)
  # The .zip holds velumir.exe, README.md and LICENSE at its root. The
  # program's own install rule puts it under bin/, so the archive is made
  # from a component of its own.
  install(TARGETS velumir RUNTIME DESTINATION . COMPONENT zip EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION . COMPONENT zip)
else()
  set(man_page ${PROJECT_SOURCE_DIR}/docs/velumir.1)
  set(doc_dir ${CMAKE_INSTALL_DOCDIR})
  # A native package's change log, in the format dpkg reads; the date is the
  # build's (SOURCE_DATE_EPOCH when set, for reproducible packages).
  string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/changelog CONTENT
"velumir (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${VELUMIR_MAINTAINER}  ${changelog_date}
")
  if(VELUMIR_GZIP)
    velumir_gzip(${man_page} ${PROJECT_BINARY_DIR}/velumir.1.gz)
    velumir_gzip(${PROJECT_BINARY_DIR}/changelog ${PROJECT_BINARY_DIR}/changelog.gz)
    add_custom_target(velumir_docs ALL
      DEPENDS ${PROJECT_BINARY_DIR}/velumir.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)
    install(FILES ${PROJECT_BINARY_DIR}/velumir.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${doc_dir})
  else()
    install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_BINARY_DIR}/changelog DESTINATION ${doc_dir})
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${doc_dir})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${doc_dir} RENAME copyright)
  # The nightly library run: a wrapper that becomes the library's owner, and
  # the units that start it; the shells' completions.
  set(shell_files ${PROJECT_SOURCE_DIR}/packaging/completions)
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/systemd/velumir-library
          DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/velumir)
  install(FILES ${shell_files}/velumir.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME velumir)
  install(FILES ${shell_files}/velumir.fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
  install(CODE "set(velumir_source \"${PROJECT_SOURCE_DIR}\")
    set(velumir_build \"${PROJECT_BINARY_DIR}\")
    set(velumir_bindir \"${CMAKE_INSTALL_BINDIR}\")
    set(velumir_libexecdir \"${CMAKE_INSTALL_LIBEXECDIR}/velumir\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/install_prefix_files.cmake\")")
endif()

# CPack: `cpack -G DEB` on Linux, `cpack -G ZIP` for Windows, run in the
# build tree.
set(CPACK_PACKAGE_NAME velumir)
set(CPACK_PACKAGE_VENDOR "the velumir developers")
set(CPACK_PACKAGE_CONTACT "${VELUMIR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${velumir_summary}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "__pycache__")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL zip)
else()
  set(CPACK_GENERATOR DEB)
  # Installed under /usr: set for the DEB generator alone, when cpack runs,
  # since set here it would move the source package's files too.
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake CONTENT
"if(CPACK_GENERATOR STREQUAL \"DEB\")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
")
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELUMIR_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Maintainer scripts: systemd reloads the units; the nightly timers that
  # were turned on are stopped and turned off on removal.
  set(maintainer_scripts ${PROJECT_SOURCE_DIR}/packaging/debian)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
      ${maintainer_scripts}/postinst ${maintainer_scripts}/prerm ${maintainer_scripts}/postrm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  if(VELUMIR_HOMEPAGE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELUMIR_HOMEPAGE}")
  endif()
  # The long description; CPack puts the summary above it as the synopsis.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"velumir is run in the directory of an album stored as one Musepack file
per track (*.mpc or *.mp+). It reads the APE 1.0, APE 2.0 and ID3v1 tags
of the files, checks that their track numbers run from 1 to the number of
files, and writes a CUE sheet naming the album's performer and title and
every file, in track order, as a track with its title and performer.

A sheet is replaced only once it is complete, so a failure leaves an
existing sheet untouched.")
endif()

include(CPack)

# Tests of the packages. They run cpack into a fresh directory of the build
# tree, so they need the program built first (ctest after cmake --build).
find_program(VELUMIR_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(package_tests ${PROJECT_SOURCE_DIR}/tests/packaging)
set(package_scratch ${PROJECT_BINARY_DIR}/package-test)

if(VELUMIR_TESTS AND NOT CMAKE_CROSSCOMPILING AND NOT WIN32)
  add_test(NAME package.man_page
           COMMAND ${VELUMIR_PYTHON3} ${package_tests}/man_page.py
                   ${man_page} ${PROJECT_SOURCE_DIR}/README.md
                   ${PROJECT_SOURCE_DIR}/docs/manual.md ${PROJECT_VERSION})

  set(deb_args ${PROJECT_BINARY_DIR}/CPackConfig.cmake ${package_scratch}/deb ${PROJECT_VERSION})
  add_test(NAME package.deb_build
           COMMAND ${VELUMIR_PYTHON3} ${package_tests}/deb_package.py build
                   ${deb_args} ${CMAKE_CPACK_COMMAND})
  add_test(NAME package.deb_install
           COMMAND ${VELUMIR_PYTHON3} ${package_tests}/deb_package.py install
                   ${deb_args} ${PROJECT_SOURCE_DIR})
  add_test(NAME package.deb_lintian
           COMMAND ${VELUMIR_PYTHON3} ${package_tests}/deb_package.py lintian ${deb_args})
  foreach(step verify run)
    add_test(NAME package.deb_units_${step}
             COMMAND ${VELUMIR_PYTHON3} ${package_tests}/systemd_units.py ${step}
                     ${package_scratch}/deb ${PROJECT_SOURCE_DIR})
  endforeach()
  add_test(NAME package.completions
           COMMAND ${VELUMIR_PYTHON3} ${package_tests}/completions.py ${shell_files} $<TARGET_FILE:velumir>)
  add_test(NAME package.self_description
           COMMAND ${VELUMIR_PYTHON3} ${package_tests}/self_description.py $<TARGET_FILE:velumir>
                   ${man_page} ${shell_files})
  set_tests_properties(package.deb_build PROPERTIES FIXTURES_SETUP velumir_deb)
  set_tests_properties(package.deb_install package.deb_lintian package.deb_units_verify
                       package.deb_units_run PROPERTIES FIXTURES_REQUIRED velumir_deb)
  set_tests_properties(package.man_page package.deb_build package.deb_install
                       package.deb_lintian package.deb_units_verify package.deb_units_run
                       package.completions package.self_description PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600
                       ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
endif()

if(VELUMIR_TESTS AND CMAKE_CROSSCOMPILING AND WIN32)
  add_test(NAME package.win_imports
           COMMAND ${VELUMIR_PYTHON3} ${package_tests}/windows_package.py imports
                   $<TARGET_FILE:velumir> ${CMAKE_OBJDUMP})
  add_test(NAME package.zip
           COMMAND ${VELUMIR_PYTHON3} ${package_tests}/windows_package.py zip
                   ${PROJECT_BINARY_DIR}/CPackConfig.cmake ${package_scratch}/zip
                   ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR} ${CMAKE_CPACK_COMMAND}
                   ${CMAKE_CROSSCOMPILING_EMULATOR})
  # The zip's program runs in the test session's own Wine prefix.
  set_tests_properties(package.win_imports package.zip PROPERTIES
    ENVIRONMENT "WINEDEBUG=-all;WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix;LC_ALL=C.UTF-8;PYTHONDONTWRITEBYTECODE=1"
    FIXTURES_REQUIRED wine TIMEOUT 600)
endif()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_installer.cmake)
endif()
