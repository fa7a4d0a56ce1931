# Run with -DROOT=<source folder>. Only the store's own saves open a links
# file for writing or take its lock: a source elsewhere that names the lock
# or the atomic writer is a second door to the file, beside LinkStore.
cmake_minimum_required(VERSION 3.16)
set(allowed
    linkstore/src/linkstore.cpp            # every save of a links file
    linkstore/src/save/linkfilelock.cpp linkstore/src/save/linkfilelock.h linkstore/src/save/linkfilelocksteps.h
    linkstore/src/save/atomiclinewriter.cpp linkstore/src/save/atomiclinewriter.h
    linkstore/src/file/linkfile.cpp linkstore/src/file/linkfilewrite.h  # the lines a save writes, into its writer
    linkstore/include/linkstore.h
    linkstore/src/bookmarks/bookmarkexport.cpp      # an export, a file of the user's choosing, never the links file
    linkstore/src/findings/linkfindings.cpp         # link checks' findings, in the state folder, never the links file
    linkstore/src/file/iconcachelocation.cpp        # the sites' icons, in the cache, never the links file
)
if(NOT IS_DIRECTORY "${ROOT}/linkstore")
  message(FATAL_ERROR "ROOT must name the source folder (cmake -DROOT=... -P writepath.cmake)")
endif()
# Every folder of the program's code, new clients' too: all but the tests,
# the benches, the fuzzers and build trees.
set(sources "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/*)
foreach(folder ${folders})
  if(NOT IS_DIRECTORY ${ROOT}/${folder} OR folder MATCHES "^(\\..*|build.*|tests|bench|fuzz)$")
    continue()
  endif()
  file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
  list(APPEND sources ${found})
endforeach()
set(doors "")
foreach(source ${sources})
  if(source IN_LIST allowed)
    continue()
  endif()
  file(STRINGS ${ROOT}/${source} hits REGEX "LinkFileLock|AtomicLineWriter|RemoveAbandonedSaves")
  if(hits)
    string(APPEND doors "\n  ${source}: ${hits}")
  endif()
endforeach()
if(doors)
  message(FATAL_ERROR "These write the links file or take its lock outside LinkStore:${doors}")
endif()
message(STATUS "One door: only LinkStore writes a links file (${ROOT})")
