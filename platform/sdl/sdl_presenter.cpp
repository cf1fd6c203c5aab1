#include "sdl_presenter.h"

namespace pc {

const presenter* open_sdl_presenter(bool) { return nullptr; }

}  // namespace pc
