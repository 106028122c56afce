/*
 * Passes the command line on and returns the resulting exit code.
 */
#include "main/entry.hpp"

int main(int argc, char** argv) {
  return shell::run(argc, argv);
}
