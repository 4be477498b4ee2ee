# Turns a Windows bitmap file (IN) into a bitmap resource: the packed DIB
# behind the 14-byte file header, as a C++ byte table named NAME (OUT).
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
if(digits LESS 108 OR NOT hex MATCHES "^424d")
  message(FATAL_ERROR "${IN}: not a Windows bitmap file")
endif()
string(SUBSTRING "${hex}" 28 -1 dib)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${dib}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
math(EXPR size "(${digits} - 28) / 2")
file(WRITE "${OUT}.tmp" "// Generated from ${IN}; do not edit.\n#include <cstddef>\n#include <cstdint>\n"
     "extern const uint8_t ${NAME}[];\nextern const size_t ${NAME}Size;\n"
     "const uint8_t ${NAME}[] = {\n${bytes}\n};\nconst size_t ${NAME}Size = ${size};\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
