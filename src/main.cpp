// Turns the command line into the call of the entry procedure.
#include "shell/kova.h"

int main(int argc, char** argv) {
  return kv::shell::runProgram(argc > 1 ? argv[1] : "", argc > 2 ? argv[2] : "");
}
