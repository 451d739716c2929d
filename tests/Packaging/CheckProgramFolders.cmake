# Installs a program with the application's desktop entry (ProgramFolder, through the install
# rules the application uses) under each kind of bin folder CMAKE_INSTALL_BINDIR may name, and
# checks that an entry names its program where it was installed and GLib runs it, or, where no
# launcher could run it, that the install is refused with the reason before anything is installed.
#
#   cmake -DSOURCE_DIR=… -DWORK=… -DGENERATOR=… -DENTRY_CHECK=… -P CheckProgramFolders.cmake

include(${CMAKE_CURRENT_LIST_DIR}/LauncherChecks.cmake)

file(REMOVE_RECURSE "${WORK}")
string(ASCII 233 latin1E)  # "é" in Latin-1: a byte that is no UTF-8
set(percent "launchers refuse an entry whose program path holds \"%\"")
set(notUtf8 "launchers run no program whose path is not UTF-8 text")
set(folder "/tmp/Ann's \"folder\" 100%")

# Each case: a name, the prefix (a relative one is given as it is, to an install run in WORK), the
# bin folder, and the folder the program is run from, or the reason the install is refused.
set(cases
  "relative|${WORK}/relative/Ann Lee's $HOME (`1`)|bin|${WORK}/relative/Ann Lee's $HOME (`1`)/bin"
  "relative, deeper|${WORK}/deeper/usr|lib/tavrik/bin|${WORK}/deeper/usr/lib/tavrik/bin"
  "UTF-8 prefix|${WORK}/utf8/Zoë 東京|bin|${WORK}/utf8/Zoë 東京/bin"
  "absolute|${WORK}/absolute/usr|${WORK}/absolute/opt/Ann's tools/bin|${WORK}/absolute/opt/Ann's tools/bin"
  "% in the bin folder|${WORK}/percent/usr|bin 100%|REFUSED ${percent}"
  "% in an absolute bin folder|${WORK}/percent-absolute/usr|${WORK}/percent-absolute/100%/bin|REFUSED ${percent}"
  "% in the prefix|${WORK}/percent-prefix/100%|bin|REFUSED ${percent}"
  "Latin-1 prefix|${WORK}/latin1/Zo${latin1E}|bin|REFUSED ${notUtf8}"
  "Latin-1 absolute bin folder|${WORK}/latin1-absolute/usr|${WORK}/latin1-absolute/Zo${latin1E}/bin|REFUSED ${notUtf8}"
  "relative prefix|relative-prefix/usr|bin|${WORK}/relative-prefix/usr/bin"
  "{close2} in the bin folder|${WORK}/bracket/usr|bin{close2}x|${WORK}/bracket/usr/bin{close2}x"
  "{close2} in an absolute bin folder|${WORK}/bracket-absolute/usr|${WORK}/bracket-absolute/a{close1}b{close2}|${WORK}/bracket-absolute/a{close1}b{close2}"
  "{close2} and % in the bin folder|${WORK}/bracket-percent/usr|bin{close2}%|REFUSED ${percent}"
)
# A "]" in a list item would stop the list from being split, so the table writes "]=]" as
# "{close1}" and "]==]" as "{close2}", spelled out once an item is taken apart.

set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 prefix)
  list(GET parts 2 bindir)
  list(GET parts 3 expected)
  foreach(part name prefix bindir expected)
    string(REPLACE "{close1}" "]=]" ${part} "${${part}}")
    string(REPLACE "{close2}" "]==]" ${part} "${${part}}")
  endforeach()
  math(EXPR index "${index} + 1")
  set(build "${WORK}/build-${index}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/ProgramFolder" -B "${build}"
                          -G "${GENERATOR}" "-DTAVRIK_SOURCE_DIR=${SOURCE_DIR}" "-DCMAKE_INSTALL_BINDIR=${bindir}"
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name}: the configure failed: ${errors}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${build}" --prefix "${prefix}" WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT IS_ABSOLUTE "${prefix}")
    set(prefix "${WORK}/${prefix}")
  endif()
  if(expected MATCHES "^REFUSED (.*)")
    set(folders "${prefix}")
    if(IS_ABSOLUTE "${bindir}")
      list(APPEND folders "${bindir}")
    endif()
    check_refused("${result}" "${errors}" "${CMAKE_MATCH_1}" ${folders})
    continue()
  endif()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name}: cmake --install failed: ${result} ${errors}")
  endif()
  if(NOT EXISTS "${expected}/Tavrik")
    message(FATAL_ERROR "${name}: the program is not in '${expected}'")
  endif()
  set(entry "${prefix}/share/applications/tavrik.desktop")
  check_exec("${entry}" "${expected}/Tavrik;%f")
  check_glib_runs("${ENTRY_CHECK}" "${entry}" "${folder}" "${expected}/Tavrik\n${folder}\n")
  check_validates("${entry}")
endforeach()
