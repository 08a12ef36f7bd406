// The program entry and composition root: the shipped package-type handlers
// are registered before the command line is looked at.
#include "zuziradi/cli.hpp"
#include "zuziradi/handlers.hpp"

int main(int argc, char** argv) {
  zuziradi::RegisterDefaultHandlers();
  return zuziradi::cli::Main(argc, argv);
}
