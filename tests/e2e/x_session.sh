# shellcheck shell=bash
# The X session's helpers (start_x_session and the rest) are in tests/e2e/e2e_lib.sh; this name
# stays for the benchmarks that source it.
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
