# Fails when a source includes a header through "..": such a path leaves the folder the
# include is written in, and so the one set of layer folders a target is given to see.
# Run by the build (cmake -P) with SOURCE_DIR, FOLDERS (the source folders to read, relative
# to it), SKIP (a folder of examples that must climb, for the test of this check) and STAMP,
# which it writes when all is well.
set(found "")
foreach(folder ${FOLDERS})
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(source ${sources})
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    if(SKIP AND name MATCHES "^${SKIP}/")
      continue()
    endif()
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]*/)?\\.\\./")
    foreach(line ${lines})
      string(STRIP "${line}" line)
      list(APPEND found "${name}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "An include climbs out of its layer (name the header from the top, "
                      "\"layer/header.h\", as the layer's targets see it):\n  ${text}")
endif()
file(TOUCH ${STAMP})
