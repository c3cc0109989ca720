# Warnings and sanitizers live on one interface target that every qdb target links.
add_library(qdb_options INTERFACE)
target_compile_options(qdb_options INTERFACE -Wall -Wextra)
if(QDB_SANITIZE STREQUAL "thread")
  target_compile_options(qdb_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(qdb_options INTERFACE -fsanitize=thread)
elseif(QDB_SANITIZE)
  target_compile_options(qdb_options INTERFACE
      -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qdb_options INTERFACE -fsanitize=address,undefined)
endif()
