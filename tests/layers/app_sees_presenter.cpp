// Compiled with the application's include path, and expected to fail at the last include.
#include "console.h"
#include "graphics.h"
#include "system.h"

#include "presenter.h"
