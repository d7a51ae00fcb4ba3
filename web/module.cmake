# The module the page plays: the core's host behind web/module.cpp's bindings (Embind),
# compiled to quindaro.js and quindaro.wasm in `folder`, with the address HP opens (empty for
# none) fixed in it.
include_guard(GLOBAL)

function(quindaro_page_module target home_page folder)
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/${target}-generated")
  set(QUINDARO_HOME_PAGE "${home_page}")
  configure_file(${PROJECT_SOURCE_DIR}/src/app/home_page.h.in ${generated}/home_page.h @ONLY)
  add_executable(${target} ${PROJECT_SOURCE_DIR}/web/module.cpp ${PROJECT_SOURCE_DIR}/web/records.cpp)
  target_include_directories(${target} PRIVATE ${generated})
  target_link_libraries(${target} PRIVATE quindaro_host)
  quindaro_warnings(${target})
  # The records the page keeps (web/records.cpp).
  target_link_libraries(${target} PRIVATE quindaro_keeper)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME quindaro
    SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY "${folder}")
  # A factory the page calls (createQuindaro), for the browser and for node (the tests); no
  # file system; memory from 4 MiB, grown as a long session's records need (some 60 bytes a
  # game; the machine itself needs a few kilobytes).
  target_link_options(${target} PRIVATE
    "SHELL:-s MODULARIZE=1"
    "SHELL:-s EXPORT_NAME=createQuindaro"
    "SHELL:-s ENVIRONMENT=web,node"
    "SHELL:-s FILESYSTEM=0"
    "--bind"
    "SHELL:-s INITIAL_MEMORY=4194304"
    "SHELL:-s TOTAL_STACK=65536"
    "SHELL:-s ALLOW_MEMORY_GROWTH=1")
endfunction()
