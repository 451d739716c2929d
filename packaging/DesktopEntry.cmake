# Installing a freedesktop desktop entry whose Exec key names a program by its installed path.
#
# The program's path is its bin folder, CMAKE_INSTALL_BINDIR under the prefix given at install
# time, or that folder itself when it is absolute (as `install(TARGETS … DESTINATION)` puts it).
# The path is written as one quoted argument, as freedesktop launchers read an Exec argument
# that may hold a space or another reserved character (an install prefix such as
# "/home/Ann Lee/.local"): inside the double quotes, `"`, "`", "$" and "\" take a backslash;
# each backslash is then doubled once more, since the key's value is itself an escaped string;
# and "%", which the key keeps for its field codes, is written "%%".
#
# Some paths cannot be named so that launchers run the program, and an install whose bin folder
# has one stops before it installs anything, saying why (`tavrik_refuse_unnameable_program_paths`,
# called before any install rule):
# - a path holding "%": GLib (GNOME, Xfce, Cinnamon and every GIO application's "Open With") looks
#   the program up by the Exec key's first argument before it turns "%%" into "%", finds no such
#   file and refuses the whole entry. Naming the program through another one (env, sh) would load,
#   but every launcher would then take that other program for the application;
# - a path that is not UTF-8: an entry's values are UTF-8 text, and GLib loads an entry holding
#   other bytes without its Exec key, so that nothing runs.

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

# At install time: sets `out` to the folder `dir` (a CMAKE_INSTALL_<dir> value) names under the
# prefix given then. A relative prefix ("cmake --install build --prefix stage") installs below the
# folder the install runs in, and the folder is named from there: an entry must name its program
# by an absolute path, or launchers refuse it.
function(tavrik_installed_folder out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    # Relative to the folder the install runs in, as the install itself takes it.
    get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
    set(${out} "${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# Sets `out` to `text` as one bracket argument of CMake code ("[==[…]==]"), with as many "=" as it
# takes that nothing in the text closes it early (a folder may hold "]==]"). The argument starts
# with a line feed, which CMake drops, so that a text starting with one keeps it.
function(tavrik_bracket_argument out text)
  string(LENGTH "${text}" length)
  set(equals "=")
  while(TRUE)
    string(FIND "${text}]${equals}]" "]${equals}]" closed)
    if(closed EQUAL length)
      break()
    endif()
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[\n${text}]${equals}]" PARENT_SCOPE)
endfunction()

# Sets `out` to whether `text` is well-formed UTF-8 (no overlong form, no surrogate, nothing past
# U+10FFFF).
function(tavrik_is_utf8 out text)
  string(HEX "${text}" hex)
  string(LENGTH "${hex}" length)
  set(valid TRUE)
  # How many continuation bytes are still due, and the range the next one must lie in.
  set(due 0)
  set(low 128)
  set(high 191)
  set(index 0)
  while(valid AND index LESS length)
    string(SUBSTRING "${hex}" ${index} 2 pair)
    math(EXPR byte "0x${pair}")
    if(due GREATER 0)
      if(byte LESS low OR byte GREATER high)
        set(valid FALSE)
      endif()
      math(EXPR due "${due} - 1")
      set(low 128)
      set(high 191)
    elseif(byte LESS 128)
    elseif(byte GREATER_EQUAL 194 AND byte LESS_EQUAL 223)
      set(due 1)
    elseif(byte GREATER_EQUAL 224 AND byte LESS_EQUAL 239)
      set(due 2)
      if(byte EQUAL 224)
        set(low 160)
      elseif(byte EQUAL 237)
        set(high 159)
      endif()
    elseif(byte GREATER_EQUAL 240 AND byte LESS_EQUAL 244)
      set(due 3)
      if(byte EQUAL 240)
        set(low 144)
      elseif(byte EQUAL 244)
        set(high 143)
      endif()
    else()
      set(valid FALSE)
    endif()
    math(EXPR index "${index} + 2")
  endwhile()
  if(due GREATER 0)
    set(valid FALSE)
  endif()
  set(${out} ${valid} PARENT_SCOPE)
endfunction()

# At install time: stops the install when the programs' folder `bindir` (CMAKE_INSTALL_BINDIR)
# names, under the prefix given then, is one no desktop entry can name.
function(tavrik_check_program_folder bindir)
  tavrik_installed_folder(folder "${bindir}")
  set(cannot "Tavrik cannot be installed with its programs in \"${folder}\": its desktop entries must name the programs by their paths, and")
  if(folder MATCHES "%")
    message(FATAL_ERROR "${cannot} launchers refuse an entry whose program path holds \"%\". "
      "Choose an install prefix and a bin folder without \"%\".")
  endif()
  tavrik_is_utf8(utf8 "${folder}")
  if(NOT utf8)
    message(FATAL_ERROR "${cannot} launchers run no program whose path is not UTF-8 text. "
      "Choose an install prefix and a bin folder whose names are UTF-8.")
  endif()
endfunction()

# At install time, before anything is installed: stops an install whose programs' folder no
# desktop entry can name.
function(tavrik_refuse_unnameable_program_paths)
  include(GNUInstallDirs)
  tavrik_bracket_argument(rules "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  tavrik_bracket_argument(bindir "${CMAKE_INSTALL_BINDIR}")
  install(CODE "
    include(${rules})
    tavrik_check_program_folder(${bindir})
  ")
endfunction()

# At install time, writes `template` (a *.desktop.in whose Exec key starts with @EXEC_PROGRAM@)
# as `name` into the applications folder of CMAKE_INSTALL_DATADIR, naming `program` in
# CMAKE_INSTALL_BINDIR, both under the prefix given then (`cmake --install build --prefix …` as
# well as the configured one) unless absolute.
function(tavrik_install_desktop_entry template name program)
  include(GNUInstallDirs)
  tavrik_bracket_argument(rules "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  tavrik_bracket_argument(bindir "${CMAKE_INSTALL_BINDIR}")
  tavrik_bracket_argument(datadir "${CMAKE_INSTALL_DATADIR}")
  tavrik_bracket_argument(source "${template}")
  tavrik_bracket_argument(written "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  install(CODE "
    include(${rules})
    tavrik_installed_folder(bindir ${bindir})
    tavrik_installed_folder(datadir ${datadir})
    tavrik_desktop_exec_argument(EXEC_PROGRAM \"\${bindir}/${program}\")
    configure_file(${source} ${written} @ONLY)
    file(INSTALL ${written} DESTINATION \"\${datadir}/applications\")
  ")
endfunction()
