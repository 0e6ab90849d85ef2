# sundew_embed_file(<target> <symbol> <file>): links <file> into <target> as read-only bytes
# <symbol>_start .. <symbol>_end (followed by one NUL byte) through an assembler .incbin.
function(sundew_embed_file target symbol file)
  set(asm "${CMAKE_CURRENT_BINARY_DIR}/embed/${symbol}.S")
  file(WRITE "${asm}.in"
"    .section .rodata
    .balign 16
    .global ${symbol}_start
${symbol}_start:
    .incbin \"${file}\"
    .global ${symbol}_end
${symbol}_end:
    .byte 0
    .section .note.GNU-stack,\"\",@progbits
")
  configure_file("${asm}.in" "${asm}" COPYONLY)
  target_sources(${target} PRIVATE "${asm}")
  set_source_files_properties("${asm}" PROPERTIES LANGUAGE ASM OBJECT_DEPENDS "${file}")
endfunction()
