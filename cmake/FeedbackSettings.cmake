# Checks the feedback endpoint's build settings: the host is host[:port], and a
# set token is 19 characters, a 13-character prefix and 6 lower-case hex digits.
# The token is never printed: a wrong one is named only by its form.
# Also runs as a script (cmake -DKIVRANA_FEEDBACK_TOKEN=... -P) for its test.

if(NOT KIVRANA_FEEDBACK_HOST MATCHES "^[A-Za-z0-9.-]+(:[0-9]+)?$")
  message(FATAL_ERROR "KIVRANA_FEEDBACK_HOST \"${KIVRANA_FEEDBACK_HOST}\" is not host[:port]")
endif()

string(LENGTH "${KIVRANA_FEEDBACK_TOKEN}" token_length)
if(token_length GREATER 0)
  string(SUBSTRING "${KIVRANA_FEEDBACK_TOKEN}" 0 13 token_prefix)
  string(SUBSTRING "${KIVRANA_FEEDBACK_TOKEN}" 13 -1 token_digits)
  if(NOT token_length EQUAL 19 OR NOT token_prefix MATCHES "^[A-Za-z0-9._-]+$" OR NOT token_digits MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "KIVRANA_FEEDBACK_TOKEN is not 19 characters: a 13-character prefix of letters, digits, "
                        "\".\", \"_\" or \"-\", then 6 lower-case hexadecimal digits")
  endif()
endif()
