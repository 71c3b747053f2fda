# Assembles 6502 sources into NSF files with ca65 and ld65.
find_program(CA65 ca65 REQUIRED)
find_program(LD65 ld65 REQUIRED)

set(BRIMTONE_NSF_CONFIG "${CMAKE_CURRENT_LIST_DIR}/nsf.cfg")

# brimtone_assemble_nsf(OUTPUT_VAR OUT_DIR SOURCE...): one NSF per source.
# A source foo.s uses foo.cfg beside it as the linker configuration when
# there is one, else the plain 32 KB layout of nsf.cfg.
function(brimtone_assemble_nsf out_var out_dir)
  set(outputs)
  foreach(source IN LISTS ARGN)
    get_filename_component(name "${source}" NAME_WE)
    get_filename_component(dir "${source}" DIRECTORY)
    set(config "${dir}/${name}.cfg")
    if(NOT EXISTS "${config}")
      set(config "${BRIMTONE_NSF_CONFIG}")
    endif()
    set(object "${out_dir}/${name}.o")
    file(GLOB includes "${dir}/*.inc" "${CMAKE_SOURCE_DIR}/demo/*.inc")
    set(nsf "${out_dir}/${name}.nsf")
    add_custom_command(
      OUTPUT "${nsf}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
      COMMAND ${CA65} -I "${dir}" -I "${CMAKE_SOURCE_DIR}/demo" -o "${object}" "${source}"
      COMMAND ${LD65} -C "${config}" -o "${nsf}" "${object}"
      DEPENDS "${source}" "${config}" ${includes}
      COMMENT "Assembling ${name}.nsf"
      VERBATIM)
    list(APPEND outputs "${nsf}")
  endforeach()
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
