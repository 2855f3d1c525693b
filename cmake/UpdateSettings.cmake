# Checks the update service's build settings: the host is host[:port], and a
# set key is the Base64 text of a minisign public-key file with an Ed25519 key.
# Also runs as a script (cmake -DKIVRANA_UPDATE_PUBKEY=... -P) for its test.

if(NOT KIVRANA_UPDATE_HOST MATCHES "^[A-Za-z0-9.-]+(:[0-9]+)?$")
  message(FATAL_ERROR "KIVRANA_UPDATE_HOST \"${KIVRANA_UPDATE_HOST}\" is not host[:port]")
endif()

if(KIVRANA_UPDATE_PUBKEY)
  set(key_dir ${CMAKE_CURRENT_BINARY_DIR}/update-key)
  set(key_error "KIVRANA_UPDATE_PUBKEY is not the Base64 text of a minisign public-key file")
  if(NOT KIVRANA_UPDATE_PUBKEY MATCHES "^[A-Za-z0-9+/]+=*$")
    message(FATAL_ERROR "${key_error}")
  endif()
  file(WRITE ${key_dir}/setting.b64 "${KIVRANA_UPDATE_PUBKEY}")
  execute_process(COMMAND base64 -d ${key_dir}/setting.b64 OUTPUT_VARIABLE key_file RESULT_VARIABLE decoded ERROR_QUIET)
  if(NOT decoded EQUAL 0 OR NOT key_file MATCHES "^untrusted comment:[^\n]*\n([A-Za-z0-9+/]+=*)\n?$")
    message(FATAL_ERROR "${key_error}")
  endif()
  file(WRITE ${key_dir}/key-line.b64 "${CMAKE_MATCH_1}")
  execute_process(COMMAND base64 -d ${key_dir}/key-line.b64 OUTPUT_FILE ${key_dir}/key-line.bin
                  RESULT_VARIABLE decoded ERROR_QUIET)
  file(READ ${key_dir}/key-line.bin key_hex HEX)
  string(LENGTH "${key_hex}" key_hex_length)
  # "Ed", an 8-byte key id and a 32-byte key.
  if(NOT decoded EQUAL 0 OR NOT key_hex_length EQUAL 84 OR NOT key_hex MATCHES "^4564")
    message(FATAL_ERROR "KIVRANA_UPDATE_PUBKEY: the key line is not an Ed25519 minisign key")
  endif()
endif()
