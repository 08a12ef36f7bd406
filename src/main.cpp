#include "zuziradi/cli.hpp"

int main(int argc, char** argv) { return zuziradi::cli::Main(argc, argv); }
