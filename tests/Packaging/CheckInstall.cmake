# Installs the build into a fresh prefix and checks that a launcher would find the application:
# the executable, a desktop entry running it by its installed path, and the icon the entry names;
# and the widget host with its entry, finding the plug-in where it was installed; both entries valid
# and loaded by GLib (ENTRY_CHECK, which prints what GLib would run). The prefix may hold spaces and
# other characters a shell or the entry's Exec key would read. A prefix holding "%" is refused: the
# install fails with the reason before it installs anything.

include(${CMAKE_CURRENT_LIST_DIR}/LauncherChecks.cmake)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" RESULT_VARIABLE result
                OUTPUT_QUIET ERROR_VARIABLE errors)
if(PREFIX MATCHES "%")
  check_refused("${result}" "${errors}" "launchers refuse an entry whose program path holds \"%\"" "${PREFIX}")
  return()
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result} ${errors}")
endif()
foreach(path bin/Tavrik share/applications/tavrik.desktop share/icons/hicolor/scalable/apps/tavrik.svg
             bin/tavrik-widget-host share/applications/tavrik-widget-host.desktop)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/tavrik.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Name=Tavrik" "Icon=tavrik")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks '${line}'")
  endif()
endforeach()

file(READ "${PREFIX}/share/applications/tavrik-widget-host.desktop" entry)
foreach(line "Type=Application" "Name=Tavrik Gist" "Icon=tavrik")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the widget host's desktop entry lacks '${line}'")
  endif()
endforeach()
check_exec("${PREFIX}/share/applications/tavrik.desktop" "${PREFIX}/bin/Tavrik;%f")
check_exec("${PREFIX}/share/applications/tavrik-widget-host.desktop" "${PREFIX}/bin/tavrik-widget-host")

# Both entries as GLib loads them (it looks the program up first) and the arguments its launch
# runs for a folder of an awkward name, and as the desktop reads them.
set(folder "/tmp/Ann's \"folder\" $HOME 100%")
check_glib_runs("${ENTRY_CHECK}" "${PREFIX}/share/applications/tavrik.desktop" "${folder}"
                "${PREFIX}/bin/Tavrik\n${folder}\n")
check_glib_runs("${ENTRY_CHECK}" "${PREFIX}/share/applications/tavrik-widget-host.desktop" "${folder}"
                "${PREFIX}/bin/tavrik-widget-host\n")
foreach(entry tavrik.desktop tavrik-widget-host.desktop)
  check_validates("${PREFIX}/share/applications/${entry}")
endforeach()

file(GLOB_RECURSE plugins "${PREFIX}/*/TavrikWidget.so")
if(NOT plugins)
  message(FATAL_ERROR "the widget plug-in was not installed")
endif()
# The installed host loads the installed plug-in (an empty data folder: no digest to read).
file(MAKE_DIRECTORY "${PREFIX}/empty-data")
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen XDG_DATA_HOME=${PREFIX}/empty-data
                        "${PREFIX}/bin/tavrik-widget-host" --dump-timeline
                RESULT_VARIABLE result OUTPUT_VARIABLE timeline ERROR_VARIABLE errors)
string(FIND "${timeline}" "\"kind\": \"TavrikGist\"" at)
if(NOT result EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "the installed widget host did not answer: ${result} ${errors}")
endif()
