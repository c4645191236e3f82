# Host backends of the platform layer. A backend is one folder whose shared
# library implements the host services (see platform/README.md) and provides
# them to the platform's slots when it is loaded. Nothing calls into it by
# name, so it is linked whatever the linker's --as-needed says.
set(CMAKE_LINK_LIBRARY_USING_HOST_BACKEND "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_HOST_BACKEND_SUPPORTED TRUE)

# tbm_add_host_backend(name SOURCES ... LIBS ...): the library tbmplatform_<name>
# and tbmhost_<name>, the target a program or test links to run on that host.
function(tbm_add_host_backend name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_library(tbmplatform_${name} SHARED ${B_SOURCES})
  target_link_libraries(tbmplatform_${name} PUBLIC tbmplatform PRIVATE ${B_LIBS})
  add_library(tbmhost_${name} INTERFACE)
  target_link_libraries(tbmhost_${name} INTERFACE "$<LINK_LIBRARY:HOST_BACKEND,tbmplatform_${name}>")
endfunction()

# The host the programs run on; tests that rely on the simulated world link
# tbmhost_sim themselves.
set(TBM_HOST_BACKEND sim CACHE STRING "Host backend the programs link (a folder added with tbm_add_host_backend)")
add_library(tbmhost INTERFACE)
target_link_libraries(tbmhost INTERFACE tbmhost_${TBM_HOST_BACKEND})
