#include "terminal_presenter.h"

namespace pc {

const presenter* open_terminal_presenter() { return nullptr; }

}  // namespace pc
