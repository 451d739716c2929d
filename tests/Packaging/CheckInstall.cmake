# Installs the build into a fresh prefix and checks that a launcher would find the application:
# the executable, a desktop entry running it by its installed path, and the icon the entry names;
# and the widget host with its entry, finding the plug-in where it was installed; both entries valid.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" RESULT_VARIABLE result
                OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path bin/Tavrik share/applications/tavrik.desktop share/icons/hicolor/scalable/apps/tavrik.svg
             bin/tavrik-widget-host share/applications/tavrik-widget-host.desktop)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/tavrik.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Name=Tavrik" "Icon=tavrik" "Exec=${PREFIX}/bin/Tavrik %f")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks '${line}'")
  endif()
endforeach()

file(READ "${PREFIX}/share/applications/tavrik-widget-host.desktop" entry)
foreach(line "Type=Application" "Name=Tavrik Gist" "Icon=tavrik" "Exec=${PREFIX}/bin/tavrik-widget-host")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the widget host's desktop entry lacks '${line}'")
  endif()
endforeach()
# Both entries as the desktop reads them: no error, warning or hint (a second main category puts
# the application twice in the menu).
foreach(entry tavrik.desktop tavrik-widget-host.desktop)
  execute_process(COMMAND desktop-file-validate "${PREFIX}/share/applications/${entry}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
  if(NOT result EQUAL 0 OR NOT report STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate ${entry}: ${result} ${report}")
  endif()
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
