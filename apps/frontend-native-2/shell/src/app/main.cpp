// The executable's entry: hands the process arguments to run(), which never returns.
#include "app/run.h"

int main(int argc, char** argv) {
  sundew::set_process_args(argc, argv);
  sundew::run();
}
