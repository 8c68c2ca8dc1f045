# The Windows build's resources and installer.
#
# velumir.exe and velumir-explorer.exe carry a version resource made from
# the project's version, and a manifest that makes them long-path aware,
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
set(installer_sources ${PROJECT_SOURCE_DIR}/packaging/windows)
add_executable(velumir-explorer ${installer_sources}/velumir_explorer.cpp)
target_link_options(velumir-explorer PRIVATE -municode)

# velumir-explorer.exe's version resource: velumir.exe's, with its own
# name and description.
function(velumir_explorer_version_resource output)
  set(velumir_summary "Explorer verbs of velumir")
  configure_file(${PROJECT_SOURCE_DIR}/app/version.rc.in ${output}.in @ONLY)
  file(READ ${output}.in text)
  string(REPLACE "\"velumir.exe\"" "\"velumir-explorer.exe\"" text "${text}")
  string(REPLACE "\"InternalName\", \"velumir\"" "\"InternalName\", \"velumir-explorer\""
         text "${text}")
  file(CONFIGURE OUTPUT ${output} CONTENT "${text}" @ONLY)
endfunction()
velumir_explorer_version_resource(${PROJECT_BINARY_DIR}/explorer_version.rc)
target_sources(velumir-explorer PRIVATE ${PROJECT_BINARY_DIR}/explorer_version.rc)

# What the installer and the uninstaller edit PATH with.
add_executable(velumir-path ${installer_sources}/path_entry.cpp)
target_link_options(velumir-path PRIVATE -municode)

set_property(SOURCE ${installer_sources}/long_paths.rc APPEND PROPERTY
             INCLUDE_DIRECTORIES ${installer_sources})
foreach(program velumir velumir-explorer)
  target_sources(${program} PRIVATE ${installer_sources}/long_paths.rc)
endforeach()

find_program(VELUMIR_MAKENSIS makensis)
set(VELUMIR_INSTALLER ${PROJECT_BINARY_DIR}/velumir-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}-setup.exe)
if(VELUMIR_MAKENSIS)
  # The programs go in stripped, as in the zip.
  set(stripped ${PROJECT_BINARY_DIR}/installer/velumir.exe)
  set(explorer ${PROJECT_BINARY_DIR}/installer/velumir-explorer.exe)
  set(path_edit ${PROJECT_BINARY_DIR}/installer/velumir-path.exe)
  add_custom_command(OUTPUT ${stripped} ${explorer} ${path_edit}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/installer
    COMMAND ${CMAKE_STRIP} -o ${stripped} $<TARGET_FILE:velumir>
    COMMAND ${CMAKE_STRIP} -o ${explorer} $<TARGET_FILE:velumir-explorer>
    COMMAND ${CMAKE_STRIP} -o ${path_edit} $<TARGET_FILE:velumir-path>
    DEPENDS velumir velumir-explorer velumir-path
    VERBATIM)
  set(VELUMIR_MAKENSIS_COMMAND ${VELUMIR_MAKENSIS} -V2 -WX -NOCD
      "-X!addincludedir ${installer_sources}"
      -DVERSION=${PROJECT_VERSION}
      -DVERSION4=${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0
      -DPUBLISHER=${CPACK_PACKAGE_VENDOR}
      -DEXE=${stripped}
      -DEXPLORER=${explorer}
      -DPATHEDIT=${path_edit}
      -DSOURCE=${PROJECT_SOURCE_DIR}
      -DOUTFILE=${VELUMIR_INSTALLER}
      ${installer_sources}/installer.nsi)
  add_custom_command(OUTPUT ${VELUMIR_INSTALLER}
    COMMAND ${VELUMIR_MAKENSIS_COMMAND}
    DEPENDS ${stripped} ${explorer} ${path_edit} ${installer_sources}/installer.nsi
            ${installer_sources}/path_entry.nsh ${installer_sources}/install_folder.nsh
            ${installer_sources}/temp_copy.nsh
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
  # Beside the other tests, and first, as the longest: the Wine programs
  # that once ended with status 1 and no output beside it were those whose
  # heap took the place of Windows' shared user data, which the suite's
  # fixed address layout (scripts/test) rules out; the uninstaller that was
  # once waited for in vain had lost the race with its own cleanup, which
  # now waits for it to end.
  set_tests_properties(package.win_installer PROPERTIES
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;VELUMIR_PLATFORM=windows" TIMEOUT 900 COST 1000)
endif()
