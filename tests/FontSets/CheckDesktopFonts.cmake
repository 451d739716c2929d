# Says whether fontconfig lists a desktop's fonts, those of the packages scripts/install-deps.sh
# installs for the ".DesktopFonts" view checks; fails, saying "not all installed" (which the test
# takes for a skip) and naming what is missing, where they are not.
#
#   cmake -P CheckDesktopFonts.cmake

find_program(FC_LIST fc-list)
if(NOT FC_LIST)
  message(FATAL_ERROR "a desktop's fonts are not all installed: fc-list is missing "
    "(scripts/install-deps.sh installs fontconfig)")
endif()
execute_process(COMMAND "${FC_LIST}" --format "%{family[0]}|%{style[0]}\n" OUTPUT_VARIABLE listed
                RESULT_VARIABLE result)
set(missing "")
# A face of each package (fonts-noto-core, fonts-noto-mono, fonts-droid-fallback), and DejaVu's
# faces beyond fonts-dejavu-core's (fonts-dejavu-extra).
foreach(font "Noto Sans|Regular" "Noto Serif|Regular" "Noto Mono|Regular" "Droid Sans Fallback|Regular"
             "DejaVu Sans|ExtraLight" "DejaVu Serif|Condensed")
  string(FIND "${listed}" "${font}\n" at)
  if(NOT result EQUAL 0 OR at EQUAL -1)
    list(APPEND missing "${font}")
  endif()
endforeach()
if(missing)
  string(REPLACE ";" ", " missing "${missing}")
  string(REPLACE "|" " " missing "${missing}")
  message(FATAL_ERROR "a desktop's fonts are not all installed (scripts/install-deps.sh installs them): "
    "${missing}")
endif()
message("a desktop's fonts are installed")
