# Passes the cipher settings (declared in the top CMakeLists.txt) to the one
# source file that holds them, after checking their form.
# Build folders configured before the key had to be 8 letters hold a placeholder.
if(VENDULE_CIPHER_KEY STREQUAL "Vendule-Default-Key")
  set(VENDULE_CIPHER_KEY "VenduleK" CACHE STRING "Default cipher key: 8 ASCII letters" FORCE)
endif()
string(LENGTH "${VENDULE_CIPHER_KEY}" _cipher_key_length)
if(NOT _cipher_key_length EQUAL 8 OR NOT VENDULE_CIPHER_KEY MATCHES "^[A-Za-z]+$")
  message(FATAL_ERROR "VENDULE_CIPHER_KEY must be 8 ASCII letters")
endif()
foreach(_cipher_var VENDULE_CIPHER_FILLER VENDULE_CIPHER_XOR_STEP)
  if(NOT ${_cipher_var} MATCHES "^(0[xX][0-9A-Fa-f]+|[0-9]+)$")
    message(FATAL_ERROR "${_cipher_var} must be a number from 0 to 255")
  endif()
  math(EXPR _cipher_value "${${_cipher_var}}")
  if(_cipher_value GREATER 255)
    message(FATAL_ERROR "${_cipher_var} must be a number from 0 to 255")
  endif()
  set(${_cipher_var}_VALUE ${_cipher_value})
endforeach()
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/common/Crypto.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "VENDULE_CIPHER_KEY=\"${VENDULE_CIPHER_KEY}\""
  "VENDULE_CIPHER_FILLER=${VENDULE_CIPHER_FILLER_VALUE}"
  "VENDULE_CIPHER_XOR_STEP=${VENDULE_CIPHER_XOR_STEP_VALUE}")
