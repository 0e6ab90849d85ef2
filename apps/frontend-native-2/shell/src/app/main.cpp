// The executable's entry: hands the process arguments to run(), which never returns.
#include <malloc.h>

#include "app/run.h"

int main(int argc, char** argv) {
  // One allocator arena for every thread: the worker pool's threads would each keep an arena of their own,
  // a few megabytes apiece of memory their tasks freed long ago.
  mallopt(M_ARENA_MAX, 1);
  sundew::set_process_args(argc, argv);
  sundew::run();
}
