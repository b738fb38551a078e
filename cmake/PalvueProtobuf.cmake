# palvue_protobuf_library(NAME PROTOS file.proto ...)
# A static library of the messages that Debian's protoc generates from the given schema files at build
# time. The schemas import each other by bare file name, so they share one folder; users include the
# generated headers by bare name too ("AppRequest.pb.h").
find_package(Protobuf REQUIRED)

function(palvue_protobuf_library name)
  cmake_parse_arguments(ARG "" "" "PROTOS" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_generated)
  file(MAKE_DIRECTORY ${out_dir})
  set(sources)
  set(proto_paths)
  foreach(proto IN LISTS ARG_PROTOS)
    get_filename_component(abs ${proto} ABSOLUTE)
    get_filename_component(dir ${abs} DIRECTORY)
    list(APPEND proto_paths ${dir})
  endforeach()
  list(REMOVE_DUPLICATES proto_paths)
  set(path_args)
  foreach(dir IN LISTS proto_paths)
    list(APPEND path_args --proto_path=${dir})
  endforeach()
  foreach(proto IN LISTS ARG_PROTOS)
    get_filename_component(abs ${proto} ABSOLUTE)
    get_filename_component(base ${abs} NAME_WE)
    set(cc ${out_dir}/${base}.pb.cc)
    set(h ${out_dir}/${base}.pb.h)
    add_custom_command(
      OUTPUT ${cc} ${h}
      COMMAND protobuf::protoc ${path_args} --cpp_out=${out_dir} ${abs}
      DEPENDS ${ARG_PROTOS} protobuf::protoc
      COMMENT "protoc ${base}.proto"
      VERBATIM)
    list(APPEND sources ${cc})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} SYSTEM PUBLIC ${out_dir})
  target_link_libraries(${name} PUBLIC protobuf::libprotobuf)
  # Generated code is not ours to warn about.
  target_compile_options(${name} PRIVATE -w)
endfunction()
