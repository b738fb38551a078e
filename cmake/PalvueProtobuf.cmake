# palvue_protobuf_library(NAME PROTOS file.proto ...)
# A static library of the messages that Debian's protoc generates from the given schema files at build
# time. The schemas import each other by bare file name, so they share one folder; users include the
# generated headers by bare name too ("AppRequest.pb.h").
find_package(Protobuf REQUIRED)
set(PALVUE_PROTOBUF_PRECOMPILE <algorithm> <limits> <string>)
foreach(header io/coded_stream.h arena.h arenastring.h generated_message_util.h metadata_lite.h
               generated_message_reflection.h generated_enum_reflection.h message.h repeated_field.h
               extension_set.h unknown_field_set.h wire_format_lite.h wire_format.h descriptor.h reflection_ops.h)
  list(APPEND PALVUE_PROTOBUF_PRECOMPILE <google/protobuf/${header}>)
endforeach()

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
  # Each message source parsed protobuf's headers for two thirds of its compile: several schemas share one
  # build of them, whose code the library carries.
  list(LENGTH ARG_PROTOS count)
  if(count GREATER 1)
    add_library(${name}_pch OBJECT ${PALVUE_CMAKE_DIR}/app_pch.cpp)
    target_link_libraries(${name}_pch PRIVATE protobuf::libprotobuf)
    target_compile_options(${name}_pch PRIVATE -w)
    target_precompile_headers(${name}_pch PRIVATE ${PALVUE_PROTOBUF_PRECOMPILE})
    palvue_pch_code(${name}_pch ${name})
    target_precompile_headers(${name} REUSE_FROM ${name}_pch)
  endif()
endfunction()
