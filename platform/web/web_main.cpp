// The program in a web page: the web presenter, then the program itself.
#include "presenter.h"
#include "program.h"
#include "web_presenter.h"

int main() {
  pc::use_presenter(pc::open_web_presenter());
  run_program();
}
