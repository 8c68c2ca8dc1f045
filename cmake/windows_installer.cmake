# The Windows build's version resource and installer.
#
# velumir.exe carries a version resource made from the project's version,
# compiled by the toolchain's resource compiler (windres).
# `cmake --build <build> --target installer` makes
# velumir-<version>-win64-setup.exe in the build folder with NSIS (Debian:
# nsis); where makensis is found the default target makes it too, so that
# the tests of the installer find it built.
enable_language(RC)
configure_file(${PROJECT_SOURCE_DIR}/app/version.rc.in ${PROJECT_BINARY_DIR}/version.rc @ONLY)
target_sources(velumir PRIVATE ${PROJECT_BINARY_DIR}/version.rc)

# What the Explorer verbs run: velumir.exe in the folder given, in a
# console that stays until a key is pressed.
add_executable(velumir-explorer ${PROJECT_SOURCE_DIR}/packaging/windows/velumir_explorer.cpp)
target_link_options(velumir-explorer PRIVATE -municode)

find_program(VELUMIR_MAKENSIS makensis)
set(VELUMIR_INSTALLER ${PROJECT_BINARY_DIR}/velumir-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}-setup.exe)
set(installer_sources ${PROJECT_SOURCE_DIR}/packaging/windows)
if(VELUMIR_MAKENSIS)
  # The programs go in stripped, as in the zip.
  set(stripped ${PROJECT_BINARY_DIR}/installer/velumir.exe)
  set(explorer ${PROJECT_BINARY_DIR}/installer/velumir-explorer.exe)
  add_custom_command(OUTPUT ${stripped} ${explorer}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/installer
    COMMAND ${CMAKE_STRIP} -o ${stripped} $<TARGET_FILE:velumir>
    COMMAND ${CMAKE_STRIP} -o ${explorer} $<TARGET_FILE:velumir-explorer>
    DEPENDS velumir velumir-explorer
    VERBATIM)
  set(VELUMIR_MAKENSIS_COMMAND ${VELUMIR_MAKENSIS} -V2 -WX -NOCD
      "-X!addincludedir ${installer_sources}"
      -DVERSION=${PROJECT_VERSION}
      -DVERSION4=${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0
      -DPUBLISHER=${CPACK_PACKAGE_VENDOR}
      -DEXE=${stripped}
      -DEXPLORER=${explorer}
      -DSOURCE=${PROJECT_SOURCE_DIR}
      -DOUTFILE=${VELUMIR_INSTALLER}
      ${installer_sources}/installer.nsi)
  add_custom_command(OUTPUT ${VELUMIR_INSTALLER}
    COMMAND ${VELUMIR_MAKENSIS_COMMAND}
    DEPENDS ${stripped} ${explorer} ${installer_sources}/installer.nsi
            ${installer_sources}/path_entry.nsh
            ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
    COMMENT "Making ${VELUMIR_INSTALLER}"
    VERBATIM)
  add_custom_target(installer ALL DEPENDS ${VELUMIR_INSTALLER})
else()
  add_custom_target(installer
    COMMAND ${CMAKE_COMMAND} -E echo "makensis not found: install NSIS (Debian: nsis) and configure again"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()

# The installer's test runs under Wine in a prefix of its own, made afresh;
# it starts the verbs' command lines through a small program of its own.
if(VELUMIR_TESTS AND VELUMIR_MAKENSIS AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_executable(run_command_line ${PROJECT_SOURCE_DIR}/tests/packaging/run_command_line.cpp)
  target_include_directories(run_command_line PRIVATE ${PROJECT_SOURCE_DIR}/packaging/windows)
  add_test(NAME package.win_installer
           COMMAND ${VELUMIR_PYTHON3} ${package_tests}/windows_installer.py
                   ${VELUMIR_INSTALLER} $<TARGET_FILE:run_command_line>
                   ${CMAKE_CROSSCOMPILING_EMULATOR} ${package_scratch}/installer
                   ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} --
                   ${VELUMIR_MAKENSIS_COMMAND})
  # Alone: beside it, runs in the shared Wine prefix have been seen to end
  # with status 1 and no output while its prefix was made and torn down.
  set_tests_properties(package.win_installer PROPERTIES
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;VELUMIR_PLATFORM=windows" TIMEOUT 900 RUN_SERIAL TRUE)
endif()
