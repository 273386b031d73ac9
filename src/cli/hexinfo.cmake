# hex-info: the HEX file report of tarnel-cli, plain C++ on the core.
add_library(tarnel_hexinfo STATIC ${CMAKE_CURRENT_LIST_DIR}/HexInfo.cpp)
target_include_directories(tarnel_hexinfo PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tarnel_hexinfo PUBLIC tarnel_core)
target_compile_options(tarnel_hexinfo PRIVATE ${TARNEL_WARNINGS})
