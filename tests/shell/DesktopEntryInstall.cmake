# Installs the desktop entry into a fresh prefix, as `cmake --install <build> --prefix <folder>` does, and
# checks that it names the program in that prefix and that the folder's desktop database hands it
# mosaro:// links. Run with -DBUILD=<build folder> -DPREFIX=<scratch folder> -DID=<application id>.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" --component desktop
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed)
  message(FATAL_ERROR "install failed: ${out}")
endif()
include(GNUInstallDirs)
set(folder "${PREFIX}/${CMAKE_INSTALL_DATADIR}/applications")
file(READ "${folder}/${ID}.desktop" entry)
string(FIND "${entry}" "Exec=${PREFIX}/${CMAKE_INSTALL_BINDIR}/Mosaro %u\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the entry does not start the installed program:\n${entry}")
endif()
file(READ "${folder}/mimeinfo.cache" cache)
string(FIND "${cache}" "x-scheme-handler/mosaro=${ID}.desktop;" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the desktop database does not hand mosaro:// links to ${ID}.desktop:\n${cache}")
endif()
