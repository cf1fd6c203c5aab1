// Compiled with a presenter's include path, and expected to fail at the host's header.
#include "presenter.h"

#include "start_up.h"
