# Shared by the scripts that build the consumers under tests/packaging/install against
# an installed tree or a package: the sample they read, what they print for
# it, and run() from cmake/run.cmake, which stops the script when a command
# fails.

set(consumer_sample_text "numbers\n12,7 42\n3.25 1e3\n")
set(expected_output [[line: numbers
int: 12
int: 7
int: 42
double: 3.25
double: 1000
error: Digit expected
error: File 0 already closed
]])

include("${CMAKE_CURRENT_LIST_DIR}/../../../cmake/run.cmake")
