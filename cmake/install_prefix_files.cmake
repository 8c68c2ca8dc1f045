# Run at install time (cmake --install, and cpack, which installs under
# /usr): installs the files whose content or place depends on the prefix
# installed to, which is known only then.
#   - The systemd units name the programs by absolute path, so their
#     templates (@bindir@, @libexecdir@) are filled in with the prefix's.
#   - zsh reads Debian's packages' completions from
#     /usr/share/zsh/vendor-completions and a local install's from
#     /usr/local/share/zsh/site-functions.
# Set by the install rule that includes it: velumir_source, velumir_build,
# velumir_bindir, velumir_libexecdir (relative to the prefix, or absolute).

function(velumir_full_path out path)
  if(IS_ABSOLUTE "${path}")
    set(${out} "${path}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${path}" PARENT_SCOPE)
  endif()
endfunction()

velumir_full_path(bindir "${velumir_bindir}")
velumir_full_path(libexecdir "${velumir_libexecdir}")
set(units "${velumir_build}/systemd")
file(MAKE_DIRECTORY "${units}")
configure_file("${velumir_source}/packaging/systemd/velumir-library@.service.in"
               "${units}/velumir-library@.service" @ONLY)
configure_file("${velumir_source}/packaging/systemd/velumir-library@.timer"
               "${units}/velumir-library@.timer" COPYONLY)
file(INSTALL "${units}/velumir-library@.service" "${units}/velumir-library@.timer"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(zsh_dir share/zsh/vendor-completions)
else()
  set(zsh_dir share/zsh/site-functions)
endif()
file(INSTALL "${velumir_source}/packaging/completions/_velumir"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${zsh_dir}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
