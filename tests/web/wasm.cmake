# The core's tests in WebAssembly: GoogleTest built for emscripten from the sources Debian
# ships (googletest, in /usr/src/googletest: it names its targets GTest::gtest and
# GTest::gtest_main itself), and every test program run under node.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# A program for node: the host's files as its own (QUINDARO_TRACE_FILE is written where it
# says), its environment, its exit status, and memory as it needs.
set(quindaro_node_pre_js "${CMAKE_CURRENT_LIST_DIR}/node_environment.js")
function(quindaro_node_program target)
  target_link_options(${target} PRIVATE
    "SHELL:-s ENVIRONMENT=node"
    "SHELL:-s NODERAWFS=1"
    "SHELL:-s EXIT_RUNTIME=1"
    "SHELL:-s ALLOW_MEMORY_GROWTH=1"
    "SHELL:-s WASM_ASYNC_COMPILATION=0"
    "SHELL:--pre-js ${quindaro_node_pre_js}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${quindaro_node_pre_js}")
endfunction()
