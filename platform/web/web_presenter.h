// The program in a web page: the machine's screen on a canvas at the largest whole scale that
// fits the page, crisp and centred on black, full screen by Alt+Enter or a double click; the
// keyboard with the PC's key codes; the speaker as a Web Audio square wave, which the browser
// lets start at the first key or click.
//
// The program's waits become waits on the browser's event loop: a wait wakes only for a key, its
// deadline or a blink edge of the text screen (not while the page is hidden), so a counting run
// costs the page one timer a second. When the program ends, the page is told its exit code.
#pragma once

#include "presenter.h"

namespace pc {

const presenter& open_web_presenter();

}  // namespace pc
