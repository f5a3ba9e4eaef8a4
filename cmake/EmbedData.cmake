# Compiles files of data/ into a library, so the program and its tests never look for
# data beside the executable. harvelo_embed(target NAMESPACE ns FILES a.json b.json)
# gives `std::string_view ns::embeddedFile(std::string_view name)` (empty when unknown).
function(harvelo_embed target)
  cmake_parse_arguments(E "" "NAMESPACE" "FILES" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded.cpp)
  set(inputs)
  foreach(f IN LISTS E_FILES)
    list(APPEND inputs ${CMAKE_SOURCE_DIR}/data/${f})
  endforeach()
  string(REPLACE ";" "|" files_arg "${E_FILES}")
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DNS=${E_NAMESPACE} -DROOT=${CMAKE_SOURCE_DIR}/data
            "-DFILES=${files_arg}" -P ${CMAKE_SOURCE_DIR}/cmake/EmbedDataScript.cmake
    DEPENDS ${inputs} ${CMAKE_SOURCE_DIR}/cmake/EmbedDataScript.cmake
    COMMENT "Embedding data files for ${target}"
    VERBATIM)
  add_library(${target} STATIC ${out})
  target_compile_features(${target} PRIVATE cxx_std_20)
endfunction()
