// The smallest presenter: no output at all. Graphics cannot be opened and keys never come, so
// the program can only end by the clock's or a signal's doing. It is also the template a new
// presenter starts from: each function in headless_presenter.cpp says what the contract in
// presenter.h asks of its slot.
#pragma once

#include "presenter.h"

namespace pc {

const presenter& headless_presenter();

}  // namespace pc
