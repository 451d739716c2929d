# Installing a freedesktop desktop entry whose Exec key names a program by its installed path.
#
# The path is written as one quoted argument, as freedesktop launchers read an Exec argument
# that may hold a space or another reserved character (an install prefix such as
# "/home/Ann Lee/.local"): inside the double quotes, `"`, "`", "$" and "\" take a backslash;
# each backslash is then doubled once more, since the key's value is itself an escaped string;
# and "%", which the key keeps for its field codes, is written "%%".
#
# A prefix holding "%" cannot be named so that launchers load the entry: GLib (GNOME, Xfce,
# Cinnamon and every GIO application's "Open With") looks the program up by the Exec key's first
# argument before it turns "%%" into "%", finds no such file and refuses the whole entry. Naming
# the program through another one (env, sh) would load, but every launcher would then take that
# other program for the application. So an install under such a prefix stops before it installs
# anything, saying why (`tavrik_refuse_unnameable_install_prefix`, called before any install rule).

# Sets `out` to `path` as one quoted argument of an Exec key.
function(tavrik_desktop_exec_argument out path)
  string(REPLACE "\\" "\\\\" quoted "${path}")
  foreach(reserved "\"" "`" "$")
    string(REPLACE "${reserved}" "\\${reserved}" quoted "${quoted}")
  endforeach()
  # The string escapes of the key's value, on top of the quoting.
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "\n" "\\n" quoted "${quoted}")
  string(REPLACE "\t" "\\t" quoted "${quoted}")
  string(REPLACE "\r" "\\r" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(${out} "\"${quoted}\"" PARENT_SCOPE)
endfunction()

# At install time, before anything is installed: stops an install whose prefix holds "%".
function(tavrik_refuse_unnameable_install_prefix)
  install(CODE [[
    if(CMAKE_INSTALL_PREFIX MATCHES "%")
      message(FATAL_ERROR "Tavrik cannot be installed under \"${CMAKE_INSTALL_PREFIX}\": its desktop entries "
        "must name the programs by their paths, and launchers refuse an entry whose program path holds \"%\". "
        "Install under a prefix without \"%\".")
    endif()
  ]])
endfunction()

# At install time, writes `template` (a *.desktop.in whose Exec key starts with @EXEC_PROGRAM@)
# as `name` into <prefix>/<datadir>/applications, naming `program` in <prefix>/<bindir> by the
# prefix given then (`cmake --install build --prefix …` as well as the configured one).
function(tavrik_install_desktop_entry template name program)
  install(CODE "
    include(\"${CMAKE_CURRENT_FUNCTION_LIST_FILE}\")
    tavrik_desktop_exec_argument(EXEC_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
    configure_file(\"${template}\" \"${CMAKE_CURRENT_BINARY_DIR}/${name}\" @ONLY)
    file(INSTALL \"${CMAKE_CURRENT_BINARY_DIR}/${name}\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
  ")
endfunction()
